// The line editor's limit, insert mode, tab stops and rows.
#include <gtest/gtest.h>

#include <string>

#include "console/line_entry.h"
#include "line_editor_fixture.h"

namespace {

// Checks the rules that depend on where the cursor is and how full the line is: the limit of 255
// characters, refusal of whole groups, tab stops, insert mode and entries that cross a row end.
// Each test starts the console, writes a prompt that fixes the entry's first column, and feeds
// keys or redirected input. Keys typed ahead are placed in groups, while pressed keys come one by
// one as the editor waits. With n keys there are n + 1 recorded waits, and the wait at index n
// shows the state after the nth key.
class LineEditor : public LineEditorFixture {};

// 255 different-looking characters: digit i % 10.
std::string digits(int count, int from = 0) {
    std::string s;
    // The digit depends on the index in the line, not on the start of the piece, so digits(18,
    // 237) begins with '7' and equals that part of digits(255).
    for (int i = from; i < from + count; ++i) s += static_cast<char>('0' + i % 10);
    return s;
}

// Uses the length rather than the zero byte, so the whole line is compared.
std::string text_of(const EditLine& line) { return std::string(reinterpret_cast<const char*>(line.text), line.length); }

TEST_F(LineEditor, CharacterPastTheLimitIsRefusedWhileOverwritingWorks) {
    start_entry();
    prompt_at(3, 1, "P> ");
    type_ahead(digits(255));
    press({'y', key::home, 'z', key::ins, 'w'});
    edit_until_keys_run_out();
    // 255 characters, five keys and the last wait make 261. The fixed indexes below hold only if
    // this count is exact.
    ASSERT_EQ(waits.size(), 261u);
    const EditorWait& full = waits[255];
    const EditorWait& after_y = waits[256];
    // Index 257 is the wait after Home and 259 the one after Ins; they are skipped because those
    // keys change no text.
    const EditorWait& after_z = waits[258];
    const EditorWait& after_w = waits[260];
    EXPECT_EQ(full.text, digits(255));
    EXPECT_EQ(full.bells, 0u);
    EXPECT_EQ(after_y.text, digits(255)) << "one past the limit is refused";
    EXPECT_EQ(after_y.bells, 1u);
    EXPECT_EQ(after_z.text, "z" + digits(254, 1)) << "overwriting inside the line still works";
    EXPECT_EQ(after_z.cursor, 1);
    EXPECT_EQ(after_z.bells, 1u);
    EXPECT_EQ(after_w.text, after_z.text) << "inserting at 255 is refused";
    EXPECT_EQ(after_w.bells, 2u);
    // 77 characters on row 3 after the prompt, rows 4 and 5 full, 18 on row 6.
    EXPECT_EQ(cell(3, 4).ch, 'z');
    // Row 6 begins with index 77 + 80 + 80 = 237.
    EXPECT_EQ(row_text(6), digits(18, 237));
    EXPECT_EQ(row_text(7), "");
}

TEST_F(LineEditor, TypedAheadGroupPastTheLimitIsRefusedWhole) {
    const struct {
        const char* why;
        std::vector<uint16_t> before;  // keys after the 250 characters
        int group;
        std::string text;
        unsigned beeps;
    } cases[] = {
        {"16 at the end, 5 would fit", {}, 16, digits(250), 1},
        {"16 inserted at the start", {key::home, key::ins}, 16, digits(250), 1},
        {"overwrite from 245, 11 past the end", {key::left, key::left, key::left, key::left, key::left}, 16,
         digits(250), 1},
        {"overwrite from 245, 5 past the end: fits", {key::left, key::left, key::left, key::left, key::left}, 10,
         digits(245) + "abcdefghij", 0},
    };
    // The group is judged by the length it would give. At the end or inserted, 250 + 16 = 266 is
    // refused; overwriting from 245, 16 characters would reach 261 and are refused, while 10 reach
    // exactly 255 and fit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        start_entry();
        prompt_at(2, 1, "P> ");
        type_ahead(digits(250));
        // F1 arrives only once the editor waits, so the 250 characters are in the line by then.
        // Without it, the first case would run them together with the next group and split the
        // groups elsewhere.
        press({key::f1});
        press(c.before);
        type_ahead(std::string("abcdefghijklmnop").substr(0, static_cast<size_t>(c.group)));
        EditorWait after = edit_until_keys_run_out();
        EXPECT_EQ(after.text, c.text);
        // A refused group beeps once, not once for each character.
        EXPECT_EQ(after.bells, c.beeps);
        // The refused characters are dropped, not held for a later try.
        EXPECT_EQ(after.pending, 0);
    }
}

// 300 bytes and 0Dh: 15 groups of 16 fit, the next three do not, and the
// last 12 are placed at Enter.
TEST_F(LineEditor, LongRedirectedLineKeepsWhatFitsGroupByGroup) {
    start_entry({true, false});
    std::string input;
    // Gives the letters 'a' to 's', the last one only 12 times, so a wrong group in the result is
    // easy to see.
    for (int i = 0; i < 300; ++i) input += static_cast<char>('a' + i / 16);  // one letter per group
    host.input = input + "\r";
    prompt_at(2, 1, "P> ");
    EditLine line = read_entry_line();
    // 15 groups make 240, and a 16th would make 256, one too many. The groups of 'p', 'q' and 'r'
    // are refused with a beep each; the 12 left at Enter bring the line to 252.
    EXPECT_EQ(line.length, 252);
    EXPECT_EQ(text_of(line), input.substr(0, 240) + input.substr(288));
    EXPECT_EQ(host.bells, 3u);
}

TEST_F(LineEditor, RightAtTheEndOfAFullLineBeepsInEitherMode) {
    // In the second list Ins comes first, to show that Right is refused at the limit in insert
    // mode too, and still ends that mode.
    const std::vector<uint16_t> modes[] = {{key::right}, {key::ins, key::right}};
    for (const auto& keys : modes) {
        start_entry();
        prompt_at(2, 1, "P> ");
        type_ahead(digits(255));
        press(keys);
        EditorWait after = edit_until_keys_run_out();
        EXPECT_EQ(after.text, digits(255));
        EXPECT_EQ(after.bells, 1u);
        EXPECT_FALSE(after.insert_mode) << "Right leaves insert mode";
    }
    // Below the limit it adds a blank even after Ins.
    start_entry();
    prompt_at(2, 1, "P> ");
    press_text("12");
    // Right moves from 2 to 3 by adding a blank, and the '3' then goes to index 3.
    press({key::ins, key::right, '3'});
    EditorWait after = edit_until_keys_run_out();
    EXPECT_EQ(after.text, "12 3");
    EXPECT_EQ(after.bells, 0u);
}

TEST_F(LineEditor, TabFillsToTheNextMultipleOfEightFromTheEntryStart) {
    const struct {
        std::string typed;
        std::vector<uint16_t> keys;
        std::string text;
        int cursor;
        bool insert_mode;
        unsigned beeps;
    } cases[] = {
        {"abcde", {key::tab}, "abcde   ", 8, false, 0},
        {"abcdefgh", {key::tab}, "abcdefgh        ", 16, false, 0},
        {"", {key::tab}, "        ", 8, false, 0},
        {"abcdefgh", {key::left, key::left, key::left, key::ins, key::tab}, "abcde   fgh", 8, true, 0},
        {digits(250), {key::tab}, digits(250), 250, false, 1},  // 6 blanks would pass 255
    };
    // From 5 the next stop is 8, so three blanks are added; from 8 it is 16, so a cursor already
    // on a stop gets eight. From 250 the stop is 256, past the limit, and no blank at all is
    // added.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        start_entry();
        prompt_at(2, 1, "P: ");  // the stops do not follow the screen column
        type_ahead(c.typed);
        press(c.keys);
        EditorWait after = edit_until_keys_run_out();
        EXPECT_EQ(after.text, c.text);
        EXPECT_EQ(after.cursor, c.cursor);
        EXPECT_EQ(after.insert_mode, c.insert_mode);
        EXPECT_EQ(after.bells, c.beeps);
    }
}

TEST_F(LineEditor, MovesLeaveInsertModeWhileDeletingAndTabKeepIt) {
    const struct {
        const char* name;
        uint16_t code;
        bool insert_after;
    } cases[] = {
        {"Home", key::home, false},           {"End", key::end, false},
        {"Left", key::left, false},           {"Right", key::right, false},
        {"Ctrl-Left", key::ctrl_left, false}, {"Ctrl-Right", key::ctrl_right, false},
        {"Esc", key::esc, false},             {"Ctrl-End", key::ctrl_end, false},
        {"Ctrl-J", 0x240A, false},            {"Backspace", key::backspace, true},
        {"Del", key::del, true},              {"Tab", key::tab, true},
        {"Ctrl-T", 0x1414, true},             {"Up (beeps)", key::up, true},
        {"F1", key::f1, true},                {"a character", '5', true},
        {"Ins again", key::ins, false},
    };
    start_entry();
    prompt_at(2, 1, "P> ");
    press_text("12 34");
    // The cursor ends at 3, inside the line, so moves and deletions in either direction have
    // something to act on.
    press({key::left, key::left, key::ins});
    EditorWait inserting = edit_until_keys_run_out();
    // Proves that insert mode was on before the key, so that a false result in the loop can only
    // come from the key.
    EXPECT_TRUE(inserting.insert_mode);
    EXPECT_EQ(inserting.cursor_shape, 0x0407) << "the insert shape while waiting";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start_entry();
        prompt_at(2, 1, "P> ");
        press_text("12 34");
        press({key::left, key::left, key::ins, c.code});
        EditorWait after = edit_until_keys_run_out();
        EXPECT_EQ(after.insert_mode, c.insert_after);
        EXPECT_EQ(after.cursor_shape, c.insert_after ? 0x0407 : 0x0707);
    }
}

TEST_F(LineEditor, InsertModeMovesTheTailRight) {
    start_entry();
    prompt_at(2, 1, "P> ");
    press_text("1234");
    // The '-' gives "-1234" with the cursor at 1, and two Rights take it to 3. The first Right
    // ends insert mode, so the second Ins turns it on again; otherwise the 'x' would overwrite the
    // '3'.
    press({key::home, key::ins, '-', key::right, key::right, key::ins, 'x'});
    EditorWait after = edit_until_keys_run_out();
    EXPECT_EQ(after.text, "-12x34");
    EXPECT_EQ(row_text(2), "P> -12x34");
    EXPECT_EQ(after.cursor_column, 4 + 4);
}

TEST_F(LineEditor, PromptInTheLastColumnStartsTheEntryOnTheNextRow) {
    const struct {
        uint8_t row;
        int entry_row;
        int prompt_row;
    } cases[] = {{5, 6, 5}, {24, 24, 23}};  // on the last row of the text area it scrolls
    for (const auto& c : cases) {
        start_entry();
        // Exactly 80 characters, so the prompt fills its row and leaves no cell for the entry.
        std::string prompt = std::string(79, '-') + ">";
        prompt_at(c.row, 1, prompt);
        press({'7'});
        EditorWait after = edit_until_keys_run_out();
        // The first wait comes before any key, so the move to the next row must not depend on
        // typing.
        EXPECT_EQ(waits.front().cursor_row, c.entry_row);
        EXPECT_EQ(waits.front().cursor_column, 1);
        EXPECT_EQ(row_text(c.prompt_row), prompt);
        EXPECT_EQ(row_text(c.entry_row), "7");
        EXPECT_EQ(after.cursor_row, c.entry_row);
        EXPECT_EQ(after.cursor_column, 2);
    }
}

// A prompt of 70 columns and 15 characters: "abcdefghij" fills row 5 from
// column 71, "klmno" starts row 6.
TEST_F(LineEditor, EntryOverTwoRowsKeepsItsCellsAndCursorThroughMoves) {
    // 70 cells, so index 0 is in column 71, index 9 in column 80 and index 10 in column 1 of the
    // next row.
    const std::string prompt = std::string(69, '.') + " ";
    const struct {
        const char* name;
        uint16_t code;
        int cursor;
        int row, column;  // where the cursor shows
    } steps[] = {
        {"Home", key::home, 0, 5, 71},   {"End", key::end, 15, 6, 6},    {"Left", key::left, 14, 6, 5},
        {"Left", key::left, 13, 6, 4},   {"Left", key::left, 12, 6, 3},  {"Left", key::left, 11, 6, 2},
        {"Left", key::left, 10, 6, 1},   {"Left", key::left, 9, 5, 80},  {"Right", key::right, 10, 6, 1},
        {"Left", key::left, 9, 5, 80},   {"Home", key::home, 0, 5, 71},  {"Right", key::right, 1, 5, 72},
        {"End", key::end, 15, 6, 6},     {"Ctrl-Left", key::ctrl_left, 0, 5, 71},
        {"Ctrl-Right", key::ctrl_right, 15, 6, 6},
    };
    start_entry();
    // Must follow start_entry, which clears the list.
    watched_rows = {5, 6, 7};
    prompt_at(5, 1, prompt);
    press_text("abcdefghijklmno");
    for (const auto& s : steps) press({s.code});
    edit_until_keys_run_out();
    ASSERT_EQ(waits.size(), 15 + std::size(steps) + 1);
    // Each key's screen: the cells never change, only the cursor moves.
    for (size_t i = 0; i < std::size(steps); ++i) {
        // Index 15 is the wait that took the first step's key, so the result of step i is one
        // later, at 16 + i.
        const EditorWait& w = waits[15 + 1 + i];
        SCOPED_TRACE(testing::Message() << "step " << i << " " << steps[i].name);
        EXPECT_EQ(w.text, "abcdefghijklmno");
        EXPECT_EQ(w.cursor, steps[i].cursor);
        EXPECT_EQ(w.cursor_row, steps[i].row);
        EXPECT_EQ(w.cursor_column, steps[i].column);
        EXPECT_EQ(w.rows, (std::vector<std::string>{prompt + "abcdefghij", "klmno", ""}));
    }
}

TEST_F(LineEditor, EditsAcrossTheRowEndRedrawBothRows) {
    const std::string prompt = std::string(69, '.') + " ";
    start_entry();
    prompt_at(5, 1, prompt);
    press_text("abcdefghijklmno");
    // Five Lefts take the cursor from 15 to 10, the first cell of row 6, so Backspace removes a
    // character on the row above.
    for (int i = 0; i < 5; ++i) press({key::left});
    press({key::backspace});  // deletes 'j', the last cell of row 5
    EditorWait after = edit_until_keys_run_out();
    EXPECT_EQ(after.text, "abcdefghiklmno");
    // The 'k' moves up from row 6 into the freed last cell, which is why both rows need drawing
    // again.
    EXPECT_EQ(row_text(5), prompt + "abcdefghik");
    EXPECT_EQ(row_text(6), "lmno");
    EXPECT_EQ(after.cursor_row, 5);
    EXPECT_EQ(after.cursor_column, 80);

    start_entry();
    prompt_at(5, 1, prompt);
    press_text("abcdefghijklmno");
    press({key::left, key::left, key::esc});
    after = edit_until_keys_run_out();
    EXPECT_EQ(after.text, "");
    // Only 69 characters are expected because the prompt's own last blank is now a trailing one.
    EXPECT_EQ(row_text(5), prompt.substr(0, 69));
    EXPECT_EQ(row_text(6), "");
    EXPECT_EQ(after.cursor_row, 5);
    EXPECT_EQ(after.cursor_column, 71);

    // An entry that ends in the last column waits on the next row.
    start_entry();
    prompt_at(5, 1, prompt);
    // Ten characters fill columns 71 to 80, so the cursor after them has no cell left on row 5.
    press_text("abcdefghij");
    after = edit_until_keys_run_out();
    EXPECT_EQ(after.cursor_row, 6);
    EXPECT_EQ(after.cursor_column, 1);
}

}  // namespace
