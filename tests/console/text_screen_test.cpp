#include <gtest/gtest.h>

#include <string>

#include "support/console_fixture.h"
#include "support/program_run.h"

namespace {

class TextScreen : public ConsoleFixture {
protected:
    void SetUp() override { start(); }
    const ScreenState& s() const { return screen_state(); }
    void at(uint8_t row, uint8_t column) { set_cursor({row, column}); }
};

TEST_F(TextScreen, ItemThatDoesNotFitStartsOnTheNextRow) {
    struct Case {
        uint8_t column;
        int length;
        uint8_t row_after, column_after;
    };
    // clang-format off
    const Case cases[] = {
        //column length row col
        {75,     10,    6,  11},  // 74 + 10 > 80: line end first
        {71,     10,    5,  81},  // fits exactly: pending wrap, same row
        {1,      90,    6,  11},  // longer than the row: no line end at column 1
        {80,     0,     5,  80},  // an empty item never ends the line
    };
    // clang-format on
    for (const Case& c : cases) {
        start();
        at(5, c.column);
        std::string text(static_cast<size_t>(c.length), 'x');
        print_text(TextString(text));
        EXPECT_EQ(s().cursor.row, c.row_after) << "column " << int(c.column) << " length " << c.length;
        EXPECT_EQ(s().cursor.column, c.column_after) << "column " << int(c.column) << " length " << c.length;
    }
}

TEST_F(TextScreen, FullRowWaitsToWrap) {
    at(3, 1);
    write_text(TextString(std::string(80, 'a')));
    EXPECT_EQ(s().cursor, (CursorPosition{3, 81}));
    end_line();
    EXPECT_EQ(s().cursor, (CursorPosition{4, 1})) << "one line end, not two";

    at(7, 1);
    write_text(TextString(std::string(80, 'b')));
    write_char('c');
    EXPECT_EQ(row_text(8), "c");
    EXPECT_EQ(s().cursor, (CursorPosition{8, 2}));
}

TEST_F(TextScreen, TabWritesBlanksToTheNextStop) {
    const struct {
        uint8_t column;
        uint8_t column_after;
    } cases[] = {{1, 9}, {8, 9}, {9, 17}, {79, 81}};
    for (const auto& c : cases) {
        start();
        mark_screen();
        at(2, c.column);
        write_char(0x09);
        EXPECT_EQ(s().cursor.column, c.column_after) << "tab at " << int(c.column);
        for (int col = c.column; col < c.column_after; ++col) EXPECT_EQ(cell(2, col).ch, ' ') << col;
    }
}

TEST_F(TextScreen, ControlBytesBelow20hAreGlyphsOrFunctions) {
    mark_screen('.', 0x07);
    at(2, 5);
    write_char(0x08);  // a glyph, not a backspace
    write_char(0x01);
    write_char(0x1B);
    EXPECT_EQ(cell(2, 5).ch, 0x08);
    EXPECT_EQ(cell(2, 6).ch, 0x01);
    EXPECT_EQ(cell(2, 7).ch, 0x1B);
    EXPECT_EQ(s().cursor, (CursorPosition{2, 8}));

    write_char(0x1E);  // up
    EXPECT_EQ(s().cursor, (CursorPosition{1, 8}));
    write_char(0x1E);  // at the top: stays
    EXPECT_EQ(s().cursor, (CursorPosition{1, 8}));
    write_char(0x1D);  // left
    EXPECT_EQ(s().cursor, (CursorPosition{1, 7}));
    at(3, 1);
    write_char(0x1D);  // left at column 1: last column of the row above
    EXPECT_EQ(s().cursor, (CursorPosition{2, 80}));
    write_char(0x1C);  // right at the last column: next row
    EXPECT_EQ(s().cursor, (CursorPosition{3, 1}));
    at(24, 80);
    write_char(0x1C);  // nowhere to go below the text area
    EXPECT_EQ(s().cursor, (CursorPosition{24, 80}));
    write_char(0x1F);
    EXPECT_EQ(s().cursor, (CursorPosition{24, 80}));
    write_char(0x0B);  // home
    EXPECT_EQ(s().cursor, (CursorPosition{1, 1}));
    unsigned bells = host.bells;
    write_char(0x07);
    EXPECT_EQ(host.bells, bells + 1);
    EXPECT_EQ(row_text(1), std::string(80, '.')) << "control functions write no cell";
}

TEST_F(TextScreen, LineEndOnTheLastRowScrollsTheTextAreaOnly) {
    mark_screen('k', 0x70);
    at(1, 1);
    write_text(TextString("first"));
    at(24, 1);
    write_text(TextString("last"));
    end_line();
    EXPECT_EQ(row_text(1), "kkkkk" + std::string(75, 'k')) << "row 2 moved up into row 1";
    EXPECT_EQ(row_text(23).substr(0, 4), "last");
    EXPECT_EQ(row_text(24), "");
    EXPECT_EQ(cell(24, 1).attribute, 0x07);
    EXPECT_EQ(row_text(25), std::string(80, 'k')) << "the key line does not scroll";
    EXPECT_EQ(cell(25, 1).attribute, 0x70);
    EXPECT_EQ(s().cursor, (CursorPosition{24, 1}));
}

TEST_F(TextScreen, ClearScreenBlanksTheKeyLineToo) {
    mark_screen();
    set_color({2, 1});
    clear_screen();
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(row_text(row), "") << row;
        EXPECT_EQ(cell(row, 40).attribute, 0x12) << row;
    }
    EXPECT_EQ(s().cursor, (CursorPosition{1, 1}));
}

TEST_F(TextScreen, SetColorGivesTheAttribute) {
    const struct {
        std::initializer_list<std::optional<int>> values;
        uint8_t attribute;
    } cases[] = {
        {{14}, 0x0E},
        {{7}, 0x07},
        {{31}, 0x8F},           // 16-31 blink
        {{1, 2}, 0x21},
        {{7, 9}, 0x17},         // background bit 3 is not in the attribute
        {{std::nullopt, 4}, 0x47},  // foreground kept
    };
    for (const auto& c : cases) {
        start();
        set_color(c.values);
        EXPECT_EQ(s().attribute, c.attribute);
        EXPECT_EQ(s().fill_attribute, c.attribute);
    }
}

TEST_F(TextScreen, SetColorOutOfRangeIsIllegalFunctionCall) {
    const std::initializer_list<std::optional<int>> cases[] = {
        {32},
        {std::nullopt, 16},
        {std::nullopt, std::nullopt, 16},
        {},
        {std::nullopt},
        {1, 1, 1, 1},
        {-1},
        {256},
    };
    for (const auto& values : cases) {
        start();
        set_color({3});
        host.type_while_waiting(0x1C0D);  // answers the exit prompt
        int code = run_to_exit([&] { set_color(values); });
        EXPECT_EQ(code, 0);
        EXPECT_NE(screen_text().find("Illegal function call"), std::string::npos) << screen_text();
        EXPECT_EQ(s().foreground, 3) << "nothing changes (the end gives the attribute back as 07h)";
    }
}

TEST_F(TextScreen, GlyphModeShowsEveryByteButTheLineEnd) {
    set_edit_flags(true, true);
    at(2, 1);
    unsigned bells = host.bells;
    for (uint8_t b : {uint8_t{0x07}, uint8_t{0x09}, uint8_t{0x0A}, uint8_t{0x1C}}) write_char(b);
    EXPECT_EQ(host.bells, bells);
    EXPECT_EQ(cell(2, 1).ch, 0x07);
    EXPECT_EQ(cell(2, 4).ch, 0x1C);
    write_glyph(0xFF);  // sent as FFh FFh: the glyph
    EXPECT_EQ(cell(2, 5).ch, 0xFF);
    EXPECT_EQ(s().cursor, (CursorPosition{2, 6}));
    write_char(0xFF);
    write_char(0x08);  // prefixed backspace: blank the cell to the left, stay on it
    EXPECT_EQ(cell(2, 5).ch, ' ');
    EXPECT_EQ(s().cursor, (CursorPosition{2, 5}));
    write_char(0xFF);
    write_char(0x07);  // prefixed control: its function
    EXPECT_EQ(host.bells, bells + 1);
    write_char(0xFF);
    write_char(0x41);  // prefixed anything else: nothing
    EXPECT_EQ(cell(2, 5).ch, ' ');
    write_char(0x0D);
    EXPECT_EQ(s().cursor, (CursorPosition{3, 1}));
}

TEST_F(TextScreen, KeyLineShowsTheKeyNumbers) {
    at(4, 9);
    toggle_key_line();
    std::string expected;
    for (int key = 1; key <= 10; ++key) {
        std::string number = std::to_string(key);
        expected += number + std::string(8 - number.size(), ' ');
    }
    while (expected.back() == ' ') expected.pop_back();
    EXPECT_EQ(row_text(25), expected);
    EXPECT_EQ(s().cursor, (CursorPosition{4, 9})) << "the cursor comes back";
    toggle_key_line();
    EXPECT_EQ(row_text(25), "");
}

TEST_F(TextScreen, KeyNumbersAreNotShownOrWrittenWhenOutputIsRedirected) {
    start({false, true});
    mark_screen();
    toggle_key_line();
    EXPECT_TRUE(s().key_line_on);
    EXPECT_EQ(host.output, "") << "the key numbers do not go to the file";
    EXPECT_EQ(row_text(25), std::string(80, '#'));
    toggle_key_line();
    EXPECT_EQ(row_text(25), "") << "blanking still works";
    EXPECT_EQ(host.output, "");
}

TEST_F(TextScreen, RedirectedOutputGoesToHandleOneInDosForm) {
    start({false, true});
    mark_screen();
    print_line(TextString("abc"));
    write_char(0x09);
    write_char('x');
    write_char(0x00);
    write_char(0x0A);
    EXPECT_EQ(host.output, "abc\r\n\tx\r\n");
    EXPECT_EQ(row_text(1), std::string(80, '#')) << "nothing reaches the screen";
    clear_screen();
    EXPECT_EQ(row_text(1), "") << "clear still acts on the screen";
}

// A text goes out one DOS write a byte of its DOS form (a line end two,
// CR then LF; 00h none), each of one byte to handle 1, also past what one
// write of the transfer buffer could take.
TEST_F(TextScreen, RedirectedTextGoesOutOneDosWriteAByte) {
    start({false, true});
    std::string text, want;
    for (int i = 0; i < 130; ++i) {
        text += std::string("x\n") + char(0) + "\t";
        want += "x\r\n\t";
    }
    seam->calls.clear();
    write_text(TextString(text));
    EXPECT_EQ(host.output, want);
    size_t writes = 0;
    for (const MachineCall& c : seam->calls) {
        if (c.kind != MachineCall::Kind::Interrupt || c.number != 0x21) continue;
        ASSERT_EQ(describe_dos_call(c.in), "4000 bx=0001 cx=0001") << "call " << writes;
        ++writes;
    }
    EXPECT_EQ(writes, want.size()) << "520 bytes, each in a write of its own";
    EXPECT_EQ(cursor_column(), 9) << "after the last tab";
}

// A whole dialogue with its output redirected: every byte that reaches
// handle 1 came in a DOS write of its own.
TEST(RedirectedRun, EveryOutputByteIsADosWriteOfItsOwn) {
    ProgramRun run;
    run.host.input_kind = HandleKind::File;
    run.host.output_kind = HandleKind::File;
    run.host.input = "45\n30\n30\n\n";
    EXPECT_EQ(run.run_recorded(), 0);
    size_t writes = 0;
    for (const MachineCall& c : run.recorder().calls) {
        if (c.kind != MachineCall::Kind::Interrupt || c.number != 0x21 || c.in.ah() != 0x40) continue;
        ASSERT_EQ(describe_dos_call(c.in), "4000 bx=0001 cx=0001") << "write " << writes;
        ++writes;
    }
    ASSERT_NE(run.host.output.find("45.508"), std::string::npos) << run.host.output;
    EXPECT_EQ(writes, run.host.output.size());
}

TEST_F(TextScreen, RedirectedColumnDecidesTheItemRule) {
    start({false, true});
    write_text(TextString(std::string(75, 'a')));
    EXPECT_EQ(cursor_column(), 76);
    print_text(TextString("0123456789"));
    EXPECT_EQ(host.output, std::string(75, 'a') + "\r\n0123456789");
    write_char(0x09);
    EXPECT_EQ(cursor_column(), 17);
}

TEST_F(TextScreen, FastPathAndBytePathGiveTheSameScreen) {
    at(6, 70);
    write_text(TextString("0123456789"));   // one block: ends on column 79
    at(7, 75);
    write_text(TextString("0123456789"));   // past the row: byte by byte, wraps
    EXPECT_EQ(row_text(6).substr(69), "0123456789");
    EXPECT_EQ(row_text(7).substr(74), "012345");
    EXPECT_EQ(row_text(8), "6789");
    EXPECT_EQ(s().cursor, (CursorPosition{8, 5}));
}

TEST_F(TextScreen, PendingWrapStepsBackOntoTheLastCell) {
    mark_screen('.', 0x07);
    at(3, 1);
    write_text(TextString(std::string(80, 'a')));
    write_char(0x1D);  // cursor left from the pending wrap
    EXPECT_EQ(s().cursor, (CursorPosition{3, 80}));
    EXPECT_EQ(cell(3, 80).ch, 'a') << "a movement writes no cell";

    at(5, 1);
    write_text(TextString(std::string(80, 'b')));
    set_edit_flags(true, true);
    write_char(0xFF);
    write_char(0x08);  // prefixed backspace from the pending wrap: the last cell
    EXPECT_EQ(s().cursor, (CursorPosition{5, 80}));
    EXPECT_EQ(cell(5, 80).ch, ' ');
    EXPECT_EQ(cell(5, 79).ch, 'b');

    set_edit_flags(false, false);
    at(7, 1);
    write_text(TextString(std::string(80, 'c')));
    write_char(0x09);  // a tab from the pending wrap: its first blank wraps
    EXPECT_EQ(s().cursor, (CursorPosition{8, 9}));
    EXPECT_EQ(row_text(7), std::string(80, 'c'));
    EXPECT_EQ(row_text(8).substr(0, 9), "        .");
}

TEST_F(TextScreen, RedirectedColumnCountsInEightBits) {
    start({false, true});
    write_text(TextString(std::string(255, 'a')));
    EXPECT_EQ(cursor_column(), 0) << "column 256 wraps to 0";
    write_char(0x09);
    EXPECT_EQ(cursor_column(), 1) << "the next 8k + 1 above 0";
    print_text(TextString(std::string(80, 'b')));  // at column 1: no line end
    EXPECT_EQ(host.output, std::string(255, 'a') + "\t" + std::string(80, 'b'));

    start({false, true});
    host.output.clear();
    write_text(TextString(std::string(100, 'c')));
    print_line(TextString(""));  // an empty item past the margin: one line end only
    EXPECT_EQ(host.output, std::string(100, 'c') + "\r\n");
}

// The hidden cursor reaches the video BIOS with each cursor placement (the
// position; the shape only when the display shows another one), and not
// after a printable character while the display already has it hidden.
TEST_F(TextScreen, HiddenCursorIsSentOnPlacementsNotPerCharacter) {
    at(2, 5);  // prepares the screen and hides the cursor
    seam->calls.clear();
    at(2, 5);
    EXPECT_EQ(video_calls(), (std::vector<std::string>{"0200 0000 0000 0104"}));

    seam->calls.clear();
    write_char('a');
    write_text(TextString("bc"));
    EXPECT_EQ(video_calls(), std::vector<std::string>{}) << "nothing while the display has it hidden";

    show_cursor(CursorLook::Normal);
    seam->calls.clear();
    write_char('d');  // the display shows a cursor: hide it at the new place, once
    write_char('e');
    EXPECT_EQ(video_calls(), (std::vector<std::string>{"0200 0000 0000 0108", "0100 0000 2707 0000"}));

    seam->calls.clear();
    write_char(0x09);  // a control function: the cursor stored once at its end
    write_char(0x07);
    EXPECT_EQ(video_calls(), (std::vector<std::string>{"0200 0000 0000 0110", "0200 0000 0000 0110"}));

    seam->calls.clear();
    write_text(TextString(std::string(64, 'f')));  // to the pending wrap
    write_char(0x1F);  // a movement: shown on the last column, not past it
    EXPECT_EQ(s().cursor, (CursorPosition{3, 81}));
    EXPECT_EQ(video_calls(), (std::vector<std::string>{"0200 0000 0000 024F"}));
}

// The monochrome mode of an EGA keeps only reverse video as a background;
// the border reaches the BIOS (with the background's bit 3) only on
// monochrome and plain colour displays, and only there is it stored.
TEST_F(TextScreen, SetColorFollowsTheDisplayType) {
    struct Case {
        const char* name;
        VideoCard card;
        uint8_t mode, ega_switches;
        bool ega_monochrome;
        std::initializer_list<std::optional<int>> values;
        uint8_t attribute, background;
        const char* border_call;  // INT 10h AH=0Bh BX; nullptr: none
        uint8_t border;
    };
    // clang-format off
    const Case cases[] = {
        // name                  card            mode sw    mono   values        attr  bg  border call  stored
        {"EGA mono, fg 7 bg 1",  VideoCard::Ega, 7, 0x0B, true,  {7, 1},       0x07, 0,  "0000",     0},
        {"EGA mono, reverse",    VideoCard::Ega, 7, 0x0B, true,  {8, 15, 2},   0x78, 15, "0012",     2},
        {"EGA mono, fg 1 bg 7",  VideoCard::Ega, 7, 0x0B, true,  {1, 7},       0x01, 0,  "0000",     0},
        {"MDA, fg 7 bg 1",       VideoCard::Mda, 7, 0x09, false, {7, 1},       0x17, 1,  "0000",     0},
        {"EGA colour, mode 3",   VideoCard::Ega, 3, 0x09, false, {7, 1, 3},    0x17, 1,  nullptr,    0},
        {"VGA colour",           VideoCard::Vga, 3, 0x09, false, {7, 9, 4},    0x17, 9,  nullptr,    0},
        {"CGA, border only",     VideoCard::Cga, 3, 0x09, false, {std::nullopt, std::nullopt, 5}, 0x07, 0, "0005", 5},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.video.card = c.card;
        settings.video.start_mode = c.mode;
        settings.video.ega_switches = c.ega_switches;
        settings.video.ega_monochrome = c.ega_monochrome;
        start();
        clear_screen();
        seam->calls.clear();
        set_color(c.values);
        EXPECT_EQ(s().attribute, c.attribute);
        EXPECT_EQ(s().background, c.background);
        EXPECT_EQ(s().border, c.border);
        std::vector<std::string> calls = video_calls();
        std::vector<std::string> expected;
        if (c.border_call) expected.push_back(std::string("0B00 ") + c.border_call + " 0000 0000");
        EXPECT_EQ(calls, expected);
    }
}

// A line end taken on the function-key row counts as one on the last text
// row; new_line scrolls there, advance_row (after a line end written
// through DOS) never does.
TEST_F(TextScreen, LineEndsFromTheKeyLineRowLandOnTheLastTextRow) {
    const struct {
        bool through_dos;
        uint8_t row, column;
        uint8_t row_after;
        bool scrolled;
    } cases[] = {
        // DOS   row col  after scrolled
        {false, 25, 7,  24, true},
        {false, 24, 81, 24, true},
        {false, 10, 3,  11, false},
        {true,  25, 7,  24, false},
        {true,  24, 81, 24, false},
        {true,  10, 3,  11, false},
    };
    for (const auto& c : cases) {
        start();
        clear_screen();
        at(1, 1);
        write_text(TextString("top"));
        place_cursor({c.row, c.column});
        if (c.through_dos) {
            advance_row();
        } else {
            new_line();
        }
        EXPECT_EQ(s().cursor, (CursorPosition{c.row_after, 1})) << int(c.row) << "," << int(c.column);
        EXPECT_EQ(row_text(1) == "", c.scrolled) << int(c.row) << "," << int(c.column);
    }
}

}  // namespace
