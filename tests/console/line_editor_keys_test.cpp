// Every key of the line editor, typed at the keyboard or read as a byte of
// redirected input: the line, the cursor, the screen and the beeps after it.
#include <gtest/gtest.h>

#include <string>

#include "line_editor_fixture.h"

namespace {

// Runs the line editor over a table of keyboard codes and a table of input bytes, and compares
// what the waits for a key recorded with each table row; separate tests cover Ctrl-T, Enter, line
// feeds and the codes E0h and FFh. start_entry has to come first, since it empties the script, the
// input and the recorded waits. Keyboard entries end at Enter or when the script runs out,
// redirected ones at Enter or at the end of input. Expected text loses its trailing blanks here
// because row_text gives rows without them.
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

class LineEditorKeys : public LineEditorFixture {};

// One key and the state it must leave. For Del with two Lefts the cursor goes from 5 to 3, the 'c'
// there is removed, and "ab d" remains with the cursor still at 3.
struct KeyCase {
    const char* name;
    uint16_t code;     // AX as the keyboard BIOS gives it
    int lefts;         // Left presses before the key, from the end of "ab cd"
    const char* text;  // the line after the key
    // Index into the line, from 0 up to its length. It is not a screen column: the prompt takes
    // three cells, so index 0 shows in column 4.
    int cursor;
    bool insert_mode;
    // Counts only what the key under test and the F1 after it add, not the beeps since the start.
    unsigned beeps;
};

// The line "ab cd" typed at "P> " on row 5, the cursor moved left, then the
// key under test, then F1 (which does nothing) so a key that is discarded
// shows as no change at all.
// clang-format off
constexpr KeyCase key_cases[] = {
    // name              code    lefts text             cur  ins    beeps
    {"Backspace",        0x0E08, 0,    "ab c",          4,   false, 0},
    {"Ctrl-H",           0x2308, 2,    "abcd",          2,   false, 0},
    {"Backspace at 0",   0x0E08, 5,    "b cd",          0,   false, 0},
    {"Del",              0x5300, 2,    "ab d",          3,   false, 0},
    {"Del at the end",   0x5300, 0,    "ab cd",         5,   false, 0},
    {"Tab at 5",         0x0F09, 0,    "ab cd   ",      8,   false, 0},
    {"Ctrl-I at 0",      0x1709, 5,    "        ",      8,   false, 0},
    {"Esc",              0x011B, 2,    "",              0,   false, 0},
    {"Ctrl-U",           0x1615, 0,    "",              0,   false, 0},
    {"Ctrl-E",           0x1205, 3,    "ab",            2,   false, 0},
    {"Ctrl-End",         0x7500, 3,    "ab",            2,   false, 0},
    {"Home",             0x4700, 1,    "ab cd",         0,   false, 0},
    {"Ctrl-K",           0x250B, 1,    "ab cd",         0,   false, 0},
    {"End",              0x4F00, 3,    "ab cd",         5,   false, 0},
    {"Ctrl-N",           0x310E, 3,    "ab cd",         5,   false, 0},
    {"Left",             0x4B00, 0,    "ab cd",         4,   false, 0},
    {"Ctrl-]",           0x1B1D, 1,    "ab cd",         3,   false, 0},
    {"Left at 0",        0x4B00, 5,    "ab cd",         0,   false, 0},
    {"Right",            0x4D00, 3,    "ab cd",         3,   false, 0},
    {"Ctrl-\\",          0x2B1C, 3,    "ab cd",         3,   false, 0},
    {"Right at the end", 0x4D00, 0,    "ab cd ",        6,   false, 0},
    {"Ctrl-Left",        0x7300, 0,    "ab cd",         3,   false, 0},
    {"Ctrl-B",           0x3002, 2,    "ab cd",         0,   false, 0},
    {"Ctrl-Right",       0x7400, 5,    "ab cd",         3,   false, 0},
    {"Ctrl-F",           0x2106, 2,    "ab cd",         5,   false, 0},
    {"Ins",              0x5200, 0,    "ab cd",         5,   true,  0},
    {"Ctrl-R",           0x1312, 0,    "ab cd",         5,   true,  0},
    {"Ctrl-J",           0x240A, 0,    "ab cd",         5,   false, 0},
    {"Ctrl-G",           0x2207, 0,    "ab cd",         5,   false, 1},
    {"Ctrl-L",           0x260C, 0,    "ab cd",         5,   false, 1},
    {"Ctrl-Home",        0x7700, 0,    "ab cd",         5,   false, 1},
    {"Ctrl-PgDn",        0x7600, 0,    "ab cd",         5,   false, 1},
    {"Up",               0x4800, 0,    "ab cd",         5,   false, 1},
    {"Ctrl-^",           0x071E, 0,    "ab cd",         5,   false, 1},
    {"Down",             0x5000, 0,    "ab cd",         5,   false, 1},
    {"Ctrl-_",           0x0C1F, 0,    "ab cd",         5,   false, 1},
    // function keys taken without a sound
    {"F1",               0x3B00, 0,    "ab cd",         5,   false, 0},
    {"F10",              0x4400, 0,    "ab cd",         5,   false, 0},
    {"F11",              0x8500, 0,    "ab cd",         5,   false, 0},
    {"F12",              0x8600, 0,    "ab cd",         5,   false, 0},
    // function keys that beep
    {"Shift-F11",        0x8700, 0,    "ab cd",         5,   false, 1},
    {"Alt-F12",          0x8C00, 0,    "ab cd",         5,   false, 1},
    {"Alt-Q",            0x1000, 0,    "ab cd",         5,   false, 1},
    {"Alt-P",            0x1900, 0,    "ab cd",         5,   false, 1},
    {"Alt-A",            0x1E00, 0,    "ab cd",         5,   false, 1},
    {"Alt-L",            0x2600, 0,    "ab cd",         5,   false, 1},
    {"Alt-Z",            0x2C00, 0,    "ab cd",         5,   false, 1},
    {"Alt-M",            0x3200, 0,    "ab cd",         5,   false, 1},
    // refused keys
    {"Shift-F1",         0x5400, 0,    "ab cd",         5,   false, 1},
    {"Alt-F10",          0x7100, 0,    "ab cd",         5,   false, 1},
    {"Ctrl-2",           0x0300, 0,    "ab cd",         5,   false, 1},
    {"Shift-Tab",        0x0F00, 0,    "ab cd",         5,   false, 1},
    {"PgUp",             0x4900, 0,    "ab cd",         5,   false, 1},
    {"PgDn",             0x5100, 0,    "ab cd",         5,   false, 1},
    {"Ctrl-PrtSc",       0x7200, 0,    "ab cd",         5,   false, 1},
    {"Alt-1",            0x7800, 0,    "ab cd",         5,   false, 1},
    {"Alt-=",            0x8300, 0,    "ab cd",         5,   false, 1},
    {"Ctrl-PgUp",        0x8400, 0,    "ab cd",         5,   false, 1},
    // discarded: no key at all
    {"Ctrl-Up",          0x8D00, 2,    "ab cd",         3,   false, 0},
    {"Alt-Backspace",    0x0E00, 2,    "ab cd",         3,   false, 0},
    {"scan 45h",         0x4500, 2,    "ab cd",         3,   false, 0},
    {"character FDh",    0x00FD, 2,    "ab cd",         3,   false, 0},
    // characters (overwrite mode)
    {"a",                0x1E61, 2,    "ab ad",         4,   false, 0},
    {"Ctrl-A",           0x1E01, 0,    "ab cd\x01",     6,   false, 0},
    {"Ctrl-D",           0x2004, 0,    "ab cd\x04",     6,   false, 0},
    {"Ctrl-O",           0x180F, 0,    "ab cd\x0f",     6,   false, 0},
    {"Ctrl-P",           0x1910, 0,    "ab cd\x10",     6,   false, 0},
    {"Ctrl-Q",           0x1011, 0,    "ab cd\x11",     6,   false, 0},
    {"Ctrl-S",           0x1F13, 0,    "ab cd\x13",     6,   false, 0},
    {"Ctrl-V",           0x2F16, 0,    "ab cd\x16",     6,   false, 0},
    {"Ctrl-Z",           0x2C1A, 0,    "ab cd\x1a",     6,   false, 0},
    {"character 80h",    0x0080, 0,    "ab cd\x80",     6,   false, 0},
    {"character FEh",    0x00FE, 0,    "ab cd\xfe",     6,   false, 0},
    {"grey Up",          0x48E0, 0,    "ab cd",         5,   false, 1},
};
// clang-format on

TEST_F(LineEditorKeys, EveryKeyActsOnLineCursorScreenAndBell) {
    // Each case starts the console afresh, so insert mode, the bell count and the screen of one
    // case cannot leak into the next.
    for (const KeyCase& c : key_cases) {
        SCOPED_TRACE(c.name);
        start_entry();
        prompt_at(5, 1, "P> ");
        press_text("ab cd");
        for (int i = 0; i < c.lefts; ++i) press({key::left});
        // F1 gives the editor one more key to take after the one under test. The script then runs
        // out, and the state at that last wait is what the case checks.
        press({c.code, key::f1});
        EditorWait after = edit_until_keys_run_out();
        // The size is unsigned, so subtracting 3 from a shorter list would wrap to a huge index.
        // ASSERT leaves the test before that can happen.
        ASSERT_GE(waits.size(), 3u);
        // A wait is recorded before its key is taken. Counting from the end, the last wait found
        // no key, the one before it took F1, and the third took the key under test.
        const EditorWait& before = waits[waits.size() - 3];  // the wait for the key under test
        EXPECT_EQ(after.text, c.text);
        EXPECT_EQ(after.cursor, c.cursor);
        EXPECT_EQ(after.insert_mode, c.insert_mode);
        EXPECT_EQ(after.bells - before.bells, c.beeps);
        // The blanks that Tab or Right add at the end cannot be seen in the row text, so only the
        // comparison with after.text proves them: "ab cd   " must show as "P> ab cd".
        EXPECT_EQ(row_text(5), trimmed(std::string("P> ") + c.text));
        EXPECT_EQ(after.cursor_row, 5);
        // The entry starts in column 4, after "P> " in columns 1 to 3. With the cursor at index 5
        // the BIOS cursor is in column 9.
        EXPECT_EQ(after.cursor_column, 4 + c.cursor);
        EXPECT_EQ(after.cursor_shape, c.insert_mode ? 0x0407 : 0x0707);
        // Row 25 changes with Ctrl-T, which is left out of the table and has its own test.
        EXPECT_EQ(row_text(25), "") << "the key line stays off";
    }
}

// Without the enhanced keyboard E0h is no key prefix: Alt and 224 on the
// keypad types the character.
TEST_F(LineEditorKeys, E0hIsACharacterOnTheOldKeyboard) {
    // The empty braces keep input and output on the keyboard and screen; false turns the enhanced
    // keyboard off. With it on, the E0h in 0x48E0 is a prefix, which is why "grey Up" in the table
    // beeps as Up does.
    start_entry({}, false);
    prompt_at(5, 1, "P> ");
    press_text("ab");
    press({0x00E0, key::f1});
    EditorWait after = edit_until_keys_run_out();
    EXPECT_EQ(after.text, "ab\xe0");
    EXPECT_EQ(row_text(5), "P> ab\xe0");
}

// The 'x' typed second is the measure: it must land at index 1 and in column 5, which holds only
// if FFh took exactly one byte and one cell.
TEST_F(LineEditorKeys, ByteFFhIsOneCellAndOneByteOfTheLine) {
    start_entry();
    prompt_at(5, 1, "P> ");
    press({0x00FF, 'x'});
    EditorWait after = edit_until_keys_run_out();
    EXPECT_EQ(after.text, "\xff" "x");
    // Reads the character code stored in the cell itself, at the first column of the entry.
    EXPECT_EQ(cell(5, 4).ch, 0xFF);
    EXPECT_EQ(cell(5, 5).ch, 'x');
    EXPECT_EQ(after.cursor_column, 6);
}

TEST_F(LineEditorKeys, CtrlTShowsTheKeyNumbersAndLeavesTheEntry) {
    start_entry();
    prompt_at(5, 1, "P> ");
    press_text("12");
    // Ins comes before Ctrl-T so that the test can tell whether insert mode survives it.
    press({key::ins, 0x1414});
    EditorWait after = edit_until_keys_run_out();
    // The numbers stand eight columns apart, so 2 is in column 9 and 10 begins in column 73.
    EXPECT_EQ(row_text(25), "1       2       3       4       5       6       7       8       9       10");
    EXPECT_EQ(after.text, "12");
    EXPECT_EQ(after.cursor, 2);
    EXPECT_TRUE(after.insert_mode) << "Ctrl-T keeps insert mode";
    // Writing row 25 must not leave the cursor there: it has to be back behind "12", at column 4 +
    // 2.
    EXPECT_EQ(after.cursor_row, 5);
    EXPECT_EQ(after.cursor_column, 6);
    EXPECT_EQ(row_text(5), "P> 12");

    // A new start is needed because the key line is still on from the first half; only from the
    // off state do two presses show it and then blank it.
    start_entry();
    prompt_at(5, 1, "P> ");
    press({0x1414, 0x1414});
    edit_until_keys_run_out();
    EXPECT_EQ(row_text(25), "") << "a second Ctrl-T blanks the row";
}

TEST_F(LineEditorKeys, EnterGivesTheLineAndEndsEditing) {
    // Both codes carry 0Dh in the low byte under different scan codes, and both must end the
    // entry.
    const uint16_t enters[] = {key::enter, 0x320D /* Ctrl-M */};
    for (uint16_t enter : enters) {
        start_entry();
        prompt_at(5, 1, "P> ");
        press_text("12.5");
        // Home and Ins put the cursor at 0 in insert mode before Enter. The whole line must still
        // come back, not just the part before the cursor.
        press({key::home, key::ins, enter});
        // Enter makes the call return, so no ScriptExhausted is expected here, unlike in the tests
        // that stop at a wait.
        EditLine line = read_entry_line();
        // Built without a length, so this relies on the zero byte after the last character, which
        // is checked below at index 4.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(line.text)), "12.5");
        EXPECT_EQ(line.length, 4);
        EXPECT_EQ(line.text[4], 0);
        EXPECT_FALSE(screen_state().edit_mode);
        EXPECT_FALSE(screen_state().edit_echo);
        // Four characters from column 4 end at column 8. The cursor has to move there from column
        // 4, where Home had put it.
        EXPECT_EQ(screen_state().cursor, (CursorPosition{5, 8})) << "at the end of the entry";
        EXPECT_EQ(pc->video().view().cursor_shape, hidden_cursor_shape);
    }

    // Enter on an empty entry is a valid line: length 0, with the zero byte already at index 0.
    start_entry();
    prompt_at(5, 1, "P> ");
    press({key::enter});
    EditLine empty = read_entry_line();
    EXPECT_EQ(empty.length, 0);
    EXPECT_EQ(empty.text[0], 0);
}

// One input byte and what follows from it. For 'z' with two 1Dh bytes the cursor is at 3; at the
// next wait the line is still "ab cd" with one character pending, and the end of input then
// overwrites the 'c', giving "ab zd". The codes do not all act as at the keyboard: FEh beeps here
// but is a character when typed, and 00h shows as FEh.
struct ByteCase {
    uint8_t byte;
    int lefts;         // 1Dh bytes before it, after "ab cd" and End (0Eh)
    const char* text;  // the line at the wait after the byte (pending characters aside)
    int cursor;
    // Characters taken from the input but not yet put into the line. Editing codes leave none,
    // because the ones before them are placed first.
    int pending;
    bool insert_mode;
    unsigned beeps;
    const char* shown;  // row 5 after the end of input placed everything
};

// clang-format off
constexpr ByteCase byte_cases[] = {
    // byte lefts text         cur pend ins    beeps shown
    {0x00, 0, "ab cd",        5,  1,   false, 0,    "P> ab cd\xfe"},
    {0x01, 0, "ab cd",        5,  1,   false, 0,    "P> ab cd\x01"},
    {0x02, 0, "ab cd",        3,  0,   false, 0,    "P> ab cd"},
    {0x04, 0, "ab cd",        5,  1,   false, 0,    "P> ab cd\x04"},
    {0x05, 2, "ab ",          3,  0,   false, 0,    "P> ab"},
    {0x06, 5, "ab cd",        3,  0,   false, 0,    "P> ab cd"},
    {0x07, 0, "ab cd",        5,  0,   false, 1,    "P> ab cd"},
    {0x08, 0, "ab c",         4,  0,   false, 0,    "P> ab c"},
    {0x09, 0, "ab cd   ",     8,  0,   false, 0,    "P> ab cd"},
    {0x0B, 0, "ab cd",        0,  0,   false, 0,    "P> ab cd"},
    {0x0C, 0, "ab cd",        5,  0,   false, 1,    "P> ab cd"},
    {0x0E, 3, "ab cd",        5,  0,   false, 0,    "P> ab cd"},
    {0x0F, 0, "ab cd",        5,  1,   false, 0,    "P> ab cd\x0f"},
    {0x10, 0, "ab cd",        5,  1,   false, 0,    "P> ab cd\x10"},
    {0x11, 0, "ab cd",        5,  1,   false, 0,    "P> ab cd\x11"},
    {0x12, 0, "ab cd",        5,  0,   true,  0,    "P> ab cd"},
    {0x13, 0, "ab cd",        5,  1,   false, 0,    "P> ab cd\x13"},
    {0x15, 0, "",             0,  0,   false, 0,    "P>"},
    {0x16, 0, "ab cd",        5,  1,   false, 0,    "P> ab cd\x16"},
    {0x17, 0, "ab cd",        5,  1,   false, 0,    "P> ab cd\x17"},
    {0x18, 0, "ab cd",        5,  1,   false, 0,    "P> ab cd\x18"},
    {0x19, 0, "ab cd",        5,  1,   false, 0,    "P> ab cd\x19"},
    {0x1A, 0, "ab cd",        5,  1,   false, 0,    "P> ab cd\x1a"},
    {0x1B, 1, "",             0,  0,   false, 0,    "P>"},
    {0x1C, 2, "ab cd",        4,  0,   false, 0,    "P> ab cd"},
    {0x1D, 0, "ab cd",        4,  0,   false, 0,    "P> ab cd"},
    {0x1E, 0, "ab cd",        5,  0,   false, 1,    "P> ab cd"},
    {0x1F, 0, "ab cd",        5,  0,   false, 1,    "P> ab cd"},
    {0xFE, 0, "ab cd",        5,  0,   false, 1,    "P> ab cd"},
    {0xFF, 0, "ab cd",        5,  1,   false, 0,    "P> ab cd\xff"},
    {'z',  2, "ab cd",        3,  1,   false, 0,    "P> ab zd"},
};
// clang-format on

// Redirected input, the screen as output: each byte is a key. The input
// then runs out, which places what is pending and ends the program.
TEST_F(LineEditorKeys, EveryByteOfRedirectedInputIsAKey) {
    for (const ByteCase& c : byte_cases) {
        SCOPED_TRACE(testing::Message() << "byte " << std::hex << int(c.byte));
        // The first flag redirects the input, the second would redirect the output; the screen is
        // kept so that row 5 can be read.
        start_entry({true, false});
        prompt_at(5, 1, "P> ");
        // 0Eh places the five pending characters and leaves the cursor at the end, so the byte
        // under test starts from a settled line. The last piece is built with a count of one
        // because a plain C string would lose the byte 00h.
        host.input = std::string("ab cd\x0e") + std::string(static_cast<size_t>(c.lefts), '\x1d') +
                     std::string(1, static_cast<char>(c.byte));
        // read_entry_line does not return when the input runs out: the program ends with code 0,
        // and run_to_exit hands that code back.
        EXPECT_EQ(run_to_exit([] { read_entry_line(); }), 0);
        ASSERT_GE(waits.size(), 2u);
        // The last wait is the one that met the end of input, so the wait before it is the one
        // that took the byte. Two waits are needed for the subtraction.
        const EditorWait& before = waits[waits.size() - 2];
        const EditorWait& after = waits.back();
        EXPECT_EQ(after.text, c.text);
        EXPECT_EQ(after.cursor, c.cursor);
        EXPECT_EQ(after.pending, c.pending);
        EXPECT_EQ(after.insert_mode, c.insert_mode);
        EXPECT_EQ(after.bells - before.bells, c.beeps);
        // The column follows from the index only when nothing is pending, so the cases with a held
        // character leave it unchecked.
        if (c.pending == 0) {
            EXPECT_EQ(after.cursor_column, 4 + c.cursor);
        }
        // Read after the program ended, so it includes the pending character that after.text,
        // recorded earlier, does not have yet.
        EXPECT_EQ(row_text(5), c.shown);
        EXPECT_NE(screen_text().find("Input past end of file"), std::string::npos) << screen_text();
    }
}

// The stand-in delivers a lone line feed as CR LF, so 0Ah arrives after the
// 0Dh that ended the line before: it starts the next entry doing nothing.
TEST_F(LineEditorKeys, RedirectedLineFeedAfterEnterDoesNothing) {
    start_entry({true, false});
    // The first read stops at 0Dh and leaves 0Ah in the input. The second read therefore takes
    // 0Ah, '3', '4' and 0Dh, and the final 0Ah is not read.
    host.input = "12\r\n34\r\n";
    prompt_at(5, 1, "P> ");
    EditLine first = read_entry_line();
    // The prompt is written before the leftover 0Ah is taken, so any effect of that byte would
    // show on row 6 or in the second line.
    prompt_at(6, 1, "Q> ");
    EditLine second = read_entry_line();
    EXPECT_STREQ(reinterpret_cast<const char*>(first.text), "12");
    EXPECT_STREQ(reinterpret_cast<const char*>(second.text), "34");
    EXPECT_EQ(host.bells, 0u);
    EXPECT_EQ(row_text(6), "Q> 34");
}

TEST_F(LineEditorKeys, RedirectedByte14hTogglesTheKeyLine) {
    start_entry({true, false});
    prompt_at(5, 1, "P> ");
    // The '7' is not yet followed by Enter when 14h arrives, so the test also shows that the
    // toggle does not lose it.
    host.input = "7\x14\r";
    EditLine line = read_entry_line();
    EXPECT_STREQ(reinterpret_cast<const char*>(line.text), "7");
    // Nine columns are enough to see the first two numbers, and the key line stays on after the
    // entry has returned.
    EXPECT_EQ(row_text(25).substr(0, 9), "1       2");
}

}  // namespace
