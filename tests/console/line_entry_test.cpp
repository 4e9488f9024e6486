// Line entry around the editor: the line end after the whole entry, the
// echo and the file by redirection, the retry after a refusal, the prompt.
#include <gtest/gtest.h>

#include <string>

#include "console/line_entry.h"
#include "line_editor_fixture.h"

namespace {

// Each test queues its keys or redirected bytes first and then calls input_number, which works
// through them; waits holds the editor's state at each wait for input.
class LineEntry : public LineEditorFixture {};

// Enter moves to the end of the entry, so the line end follows its last row
// even when Enter is pressed on an earlier one.
TEST_F(LineEntry, LineEndFollowsTheWholeEntry) {
    const struct {
        const char* why;
        std::string typed;
        std::vector<uint16_t> keys;
        CursorPosition after;
    } cases[] = {
        {"Enter on the first of two rows", "123456789012345", {key::home, key::enter}, {7, 1}},
        {"Enter at the end", "123456789012345", {key::enter}, {7, 1}},
        {"entry up to the last column", "1234567890", {key::left, key::left, key::enter}, {7, 1}},
        {"entry on one row", "12345", {key::home, key::enter}, {6, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        start_entry();
        set_cursor({5, 1});
        press_text(c.typed);
        press(c.keys);
        Single target = {0};
        // The prompt is 69 dots and a blank, so the entry starts in column 71 and row 5 holds ten
        // characters of it. Fifteen characters leave five on row 6, and the line end goes to row
        // 7. Exactly ten also end on row 7, because filling the last column already takes the end
        // of the entry to row 6.
        input_number(TextString(std::string(69, '.') + " "), {}, target);
        EXPECT_EQ(screen_state().cursor, c.after);
        EXPECT_EQ(row_text(5).substr(70), c.typed.substr(0, 10));
        EXPECT_EQ(row_text(6), c.typed.size() > 10 ? c.typed.substr(10) : "");
    }
}

TEST_F(LineEntry, BothStreamsRedirectedEchoNothingAndWriteTheEntryOnceAtEnter) {
    start_entry({true, true});
    // Backspace removes the b, so a, c, 01h and FFh remain. The literal is split because c is a
    // hex digit and would be read as part of \x08.
    host.input = "ab\x08" "c\x01\xff\r";
    Single target = {0};
    EXPECT_EQ(run_to_exit([&] { input_number(TextString("P> "), {}, target); }), 0)
        << "the line is refused and the input then runs out";
    EXPECT_FALSE(screen_prepared()) << "nothing reached the screen";
    // Three bytes of prompt, four of entry and two of line end make nine; the output that follows
    // the refusal is left out of the comparison.
    EXPECT_EQ(host.output.substr(0, 9), std::string("P> ac\x01\xff\r\n"));
    EXPECT_EQ(target.bits, 0u);

    start_entry({true, true});
    host.input = "12.5\r";
    input_number(TextString("P> "), {}, target);
    EXPECT_EQ(host.output, "P> 12.5\r\n");
    EXPECT_EQ(target.bits, 0x41480000u);
    EXPECT_FALSE(screen_prepared());
}

TEST_F(LineEntry, OnlyOutputRedirectedEchoesOnTheScreenAndWritesTheFile) {
    start_entry({false, true});
    press_text("13");
    // Left puts the cursor on the 3 and, in overwrite mode, the 2 replaces it: 13 becomes 12.
    press({key::left, '2', key::enter});
    Single target = {0};
    input_number(TextString("P> "), {}, target);
    EXPECT_EQ(target.bits, 0x41400000u);  // 12
    EXPECT_EQ(host.output, "P> 12\r\n") << "the entry once, with its line end";
    EXPECT_EQ(row_text(1), "12") << "the echo, without the prompt";
    EXPECT_EQ(screen_state().cursor, (CursorPosition{2, 1})) << "a line end of its own on the screen";
    EXPECT_EQ(waits.front().cursor_shape, 0x0707) << "the cursor shows while waiting";
}

TEST_F(LineEntry, OnlyInputRedirectedEchoesOnTheScreen) {
    start_entry({true, false});
    // The 3 is typed over the 4, so one digit remains and the value is 3, not 43 or 34.
    host.input = "4\x1d" "3\r";
    Single target = {0};
    prompt_at(3, 1, "");
    input_number(TextString("P> "), {}, target);
    EXPECT_EQ(target.bits, 0x40400000u);  // 3
    EXPECT_EQ(row_text(3), "P> 3");
    EXPECT_EQ(screen_state().cursor, (CursorPosition{4, 1}));
    EXPECT_EQ(host.output, "");
    for (const EditorWait& w : waits) EXPECT_EQ(w.cursor_shape, 0x0707);
}

TEST_F(LineEntry, RetryStartsEmptyInOverwriteModeAndTheTargetWaitsForAcceptance) {
    start_entry();
    prompt_at(3, 1, "");
    press({key::ins});
    press_text("1x");
    press({key::enter});
    press_text("12");
    press({key::enter});
    Single target = {0x3F800000};
    input_number(TextString("P> "), {}, target);
    EXPECT_EQ(target.bits, 0x41400000u);
    // The waits: before Ins, "1", "x", Enter; then the retry's first wait.
    ASSERT_GE(waits.size(), 5u);
    EXPECT_TRUE(waits[3].insert_mode);
    EXPECT_EQ(waits[3].text, "1x");
    const EditorWait& retry = waits[4];
    EXPECT_EQ(retry.text, "");
    EXPECT_FALSE(retry.insert_mode);
    EXPECT_EQ(retry.cursor_shape, 0x0707);
    EXPECT_EQ(row_text(3), "P> 1x");
    // The entry is on row 3 and its line end leads to row 4, so the report pushes the new prompt
    // lower still.
    EXPECT_GT(retry.cursor_row, 4) << "the prompt again, below the refusal";
    EXPECT_EQ(row_text(retry.cursor_row), "P> 12");

    // A refusal followed by the end of the input: the target keeps its value.
    start_entry({true, false});
    host.input = "1x\r";
    target = {0x3F800000};
    // With the input used up, the second prompt gets no line and the program ends inside
    // input_number, so the call has to run under run_to_exit, which gives back the exit code.
    EXPECT_EQ(run_to_exit([&] { input_number(TextString("P> "), {}, target); }), 0);
    EXPECT_EQ(target.bits, 0x3F800000u);
}

TEST_F(LineEntry, QuestionMarkAndStayOnLine) {
    start_entry();
    prompt_at(3, 1, "");
    press_text("5");
    press({key::enter});
    Single target = {0};
    // The two options add a question mark and a blank after the prompt and hold back the line end.
    // The row then fills four columns, which leaves the cursor in column 5.
    input_number(TextString("N"), {true, true}, target);
    EXPECT_EQ(row_text(3), "N? 5");
    EXPECT_EQ(screen_state().cursor, (CursorPosition{3, 5})) << "no line end";
    EXPECT_EQ(target.bits, 0x40A00000u);
}

}  // namespace
