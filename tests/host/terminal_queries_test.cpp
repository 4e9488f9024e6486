/*
 * Checks the exchange in which a terminal is asked about its cursor style and Meta key modes, and
 * the strings worked out from its answers. The order is fixed: questions() first, then take() for
 * each reply until the device attributes arrive or give_up() is called, and then the results are
 * read. Each case starts a new TerminalQueries, since one object asks only once and keeps what it
 * was told.
 */
#include "host/terminal/terminal_queries.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Kind = TerminalReply::Kind;

// The value is the state in a mode report: 0 unknown to the terminal, 1 set, 2 reset, 3 always
// set, 4 always reset.
TerminalReply mode(uint32_t number, uint32_t value) { return {Kind::Mode, number, value, ""}; }
// The text comes without its leading Esc [, which the restore string adds: "4 q" is put back as
// "\x1b[4 q".
TerminalReply setting(const char* text) { return {Kind::Setting, 0, 0, text}; }
// Answers the last question, \x1b[c, so its arrival also tells that unanswered questions before it
// will stay so.
const TerminalReply attributes{Kind::Attributes, 0, 0, ""};

TEST(TerminalQueries, QuestionsAreAskedOnceForWhatThereIsToAsk) {
    TerminalQueries none;
    EXPECT_EQ(none.questions({}), "");
    EXPECT_FALSE(none.owed());
    TerminalQueries both;
    // The attributes request must stay last, as its reply closes the exchange. Without the cursor
    // subject, both the style request and mode 12 drop out, as the meta case below shows.
    EXPECT_EQ(both.questions({true, true}), "\x1bP$q q\x1b\\\x1b[?12$p\x1b[?1034$p\x1b[?1036$p\x1b[c");
    EXPECT_TRUE(both.owed());
    EXPECT_EQ(both.questions({true, true}), "");
    TerminalQueries meta;
    EXPECT_EQ(meta.questions({false, true}), "\x1b[?1034$p\x1b[?1036$p\x1b[c");
}

// What is put back follows from what the terminal answered before its
// device attributes, and only from that.
TEST(TerminalQueries, WhatIsPutBackIsWhatTheTerminalAnswered) {
    struct Case {
        const char* what;
        std::vector<TerminalReply> replies;  // in the order they arrive
        // nullptr and "" differ: nullptr expects an empty optional, not an empty string.
        const char* cursor;                  // nullptr: the style not answered
        const char* meta_escape;
        const char* meta_restore;
    };
    // Mode 12 adds its blink state to the style: 1 gives ?12h, 2 gives ?12l, and 3 adds nothing.
    // The Meta strings need 1034 set and 1036 reset; any other pair here gives two empty strings.
    // Of two replies to one question the first counts.
    const Case cases[] = {
        {"default xterm", {setting("2 q"), mode(12, 2), mode(1034, 1), mode(1036, 2), attributes},
         "\x1b[2 q\x1b[?12l", "\x1b[?1036h", "\x1b[?1036l"},
        {"blinking underline", {setting("4 q"), mode(12, 1), mode(1034, 1), mode(1036, 2), attributes},
         "\x1b[4 q\x1b[?12h", "\x1b[?1036h", "\x1b[?1036l"},
        {"Meta already sends Esc", {setting("1 q"), mode(12, 2), mode(1034, 1), mode(1036, 1), attributes},
         "\x1b[1 q\x1b[?12l", "", ""},
        {"no 8-bit Meta", {setting("2 q"), mode(12, 2), mode(1034, 2), mode(1036, 2), attributes},
         "\x1b[2 q\x1b[?12l", "", ""},
        {"blinking always on", {setting("3 q"), mode(12, 3), mode(1034, 1), mode(1036, 4), attributes},
         "\x1b[3 q", "", ""},
        {"only the attributes (tmux)", {attributes}, nullptr, "", ""},
        {"setting unknown to the terminal", {setting(""), mode(12, 0), attributes}, nullptr, "", ""},
        {"not a cursor style", {setting("0m"), attributes}, nullptr, "", ""},
        {"replies after the attributes (typed, pasted, late)",
         {attributes, setting("4 q"), mode(12, 1), mode(1034, 1), mode(1036, 2)}, nullptr, "", ""},
        {"a second reply to the same question", {setting("2 q"), setting("4 q"), mode(1034, 1), mode(1034, 2),
                                                  mode(1036, 2), mode(1036, 1), attributes},
         "\x1b[2 q", "\x1b[?1036h", "\x1b[?1036l"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalQueries queries;
        queries.questions({true, true});
        for (const TerminalReply& reply : c.replies) {
            // This runs before every reply, so a case with a style answer followed by the
            // attributes can have no further replies after them.
            EXPECT_FALSE(queries.cursor_restore().has_value()) << "known before the attributes";
            queries.take(reply);
        }
        EXPECT_FALSE(queries.owed());
        std::optional<std::string> cursor = queries.cursor_restore();
        EXPECT_EQ(cursor.has_value(), c.cursor != nullptr);
        // A failed EXPECT_EQ does not stop the test, so this keeps an empty optional from being
        // dereferenced.
        if (cursor && c.cursor) {
            EXPECT_EQ(*cursor, c.cursor);
        }
        EXPECT_EQ(queries.meta_escape(), c.meta_escape);
        EXPECT_EQ(queries.meta_restore(), c.meta_restore);
    }
}

TEST(TerminalQueries, WhatWasNotAskedOrCameTooLateChangesNothing) {
    // Meta not asked about (no 1034 in the entry): its answers do not count.
    TerminalQueries cursor_only;
    cursor_only.questions({true, false});
    // The same Meta replies give \x1b[?1036h when asked about. With no mode 12 reply, the restore
    // is the shape alone.
    for (const TerminalReply& reply : {setting("4 q"), mode(1034, 1), mode(1036, 2), attributes}) cursor_only.take(reply);
    EXPECT_EQ(cursor_only.meta_escape(), "");
    EXPECT_EQ(*cursor_only.cursor_restore(), "\x1b[4 q");
    // No answer in time: given up, and what comes after is not taken.
    TerminalQueries silent;
    silent.questions({true, true});
    silent.give_up();
    EXPECT_FALSE(silent.owed());
    for (const TerminalReply& reply : {setting("4 q"), mode(1034, 1), mode(1036, 2), attributes}) silent.take(reply);
    EXPECT_FALSE(silent.cursor_restore().has_value());
    EXPECT_EQ(silent.meta_escape(), "");
    // Nothing asked: nothing taken.
    TerminalQueries unasked;
    for (const TerminalReply& reply : {setting("4 q"), mode(1034, 1), mode(1036, 2), attributes}) unasked.take(reply);
    EXPECT_FALSE(unasked.cursor_restore().has_value());
    EXPECT_EQ(unasked.meta_escape(), "");
}

// kitty answers 1 for the shape it was configured with, which only 0 gives
// back, and 0 for the blinking block that 1 sets; its other shapes as they
// are.
TEST(TerminalQueries, AnAnswerWithZeroAndOneSwappedIsPutBackTheRightWayRound) {
    const std::pair<const char*, const char*> cases[] = {
        {"1 q", "\x1b[0 q"}, {"0 q", "\x1b[1 q"}, {"4 q", "\x1b[4 q"}, {"2 q", "\x1b[2 q"}};
    for (const auto& [answer, restore] : cases) {
        TerminalQueries kitty;
        TerminalQueries::Subjects subjects;
        subjects.cursor_style = true;
        subjects.style_answer_swaps_0_and_1 = true;
        kitty.questions(subjects);
        kitty.take(setting(answer));
        // Value 0 means the mode is unknown, so no blink sequence follows the shape.
        kitty.take(mode(12, 0));
        kitty.take(attributes);
        EXPECT_EQ(kitty.cursor_restore(), std::optional<std::string>(restore)) << answer;
    }
}

}  // namespace
