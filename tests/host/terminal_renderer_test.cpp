#include "host/terminal/terminal_renderer.h"
#include "host/terminal/terminal_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint16_t blank = 0x0720;

ScreenImage blank_image(uint16_t shape = 0x2707, uint8_t columns = 80) {
    ScreenImage image;
    image.columns = columns;
    image.cells.assign(static_cast<size_t>(columns) * 25, blank);
    image.cursor_shape = shape;
    return image;
}

void put(ScreenImage& image, int row, int column, const std::string& text, uint8_t attribute) {
    for (size_t i = 0; i < text.size(); ++i)
        image.cells[static_cast<size_t>(row * image.columns + column) + i] =
            static_cast<uint16_t>(static_cast<uint8_t>(text[i]) | attribute << 8);
}

// What the BIOS does to memory for a scroll of rows top..bottom by one.
void scroll_memory(ScreenImage& image, int top, int bottom) {
    const size_t w = image.columns;
    for (int r = top; r < bottom; ++r)
        for (size_t c = 0; c < w; ++c)
            image.cells[static_cast<size_t>(r) * w + c] = image.cells[static_cast<size_t>(r + 1) * w + c];
    for (size_t c = 0; c < w; ++c) image.cells[static_cast<size_t>(bottom) * w + c] = blank;
}

ScrollEvent clear_event(uint8_t columns = 80) { return ScrollEvent{0xB8000, columns, 0, 23, 0, static_cast<uint8_t>(columns - 1), 0, 0x07}; }
ScrollEvent text_area_scroll(uint8_t columns = 80) {
    return ScrollEvent{0xB8000, columns, 0, 23, 0, static_cast<uint8_t>(columns - 1), 1, 0x07};
}

// A renderer on an xterm of 80 x 25 that has shown the cleared screen of
// the program (the terminal and the renderer agree on every cell).
struct TerminalRendering : ::testing::Test {
    TerminalCaps caps = TerminalCaps::xterm();
    TerminalRenderer renderer{caps, 25, 80};
    ScreenImage image = blank_image();

    void start_cleared() {
        renderer.adopt(image);
        renderer.scrolled(clear_event());
        renderer.present(image);
    }
};

TEST_F(TerminalRendering, NothingIsSentWhenNothingChanged) {
    start_cleared();
    EXPECT_EQ(renderer.present(image), "");
    put(image, 3, 3, "abc", 0x07);
    EXPECT_NE(renderer.present(image), "");
    EXPECT_EQ(renderer.present(image), "");
}

TEST_F(TerminalRendering, ClearOfTheTextAreaClearsTheWholeTerminal) {
    renderer.adopt(image);
    ScrollEvent clear{0xB8000, 80, 0, 23, 0, 79, 0, 0x07};
    renderer.scrolled(clear);
    // Pen of the clear (light grey on black, so the terminal erases to
    // black), the clear, then the hidden cursor; the blanks need no drawing.
    EXPECT_EQ(renderer.present(image), "\x1b[m\x1b[37m\x1b[40m\x1b[H\x1b[2J\x1b[?25l");
}

TEST_F(TerminalRendering, CellsNeverWrittenAreNotDrawn) {
    renderer.adopt(image);
    put(image, 9, 10, "G", 0x0E);
    // Only the one cell that the program wrote: the rest of the terminal
    // keeps what the user had there.
    EXPECT_EQ(renderer.present(image), "\x1b[10;11H\x1b[m\x1b[93m\x1b[40mG\x1b[?25l");
}

TEST_F(TerminalRendering, ChangedCellInTheSameColourAtTheCursorIsTheCharacterOnly) {
    start_cleared();
    image.cursor_shape = 0x0707;
    put(image, 9, 20, "4", 0x0E);
    image.cursor_row = 9;
    image.cursor_column = 21;
    renderer.present(image);
    put(image, 9, 21, "5", 0x0E);
    image.cursor_column = 22;
    EXPECT_EQ(renderer.present(image), "5");
}

TEST_F(TerminalRendering, ColourChangesSendOnlyWhatChanged) {
    start_cleared();
    put(image, 0, 0, "a", 0x07);
    put(image, 0, 1, "b", 0x0E);  // foreground only
    put(image, 0, 2, "c", 0x1E);  // background only
    put(image, 0, 3, "d", 0x9E);  // blink on
    put(image, 0, 4, "e", 0x1E);  // blink off: everything again
    EXPECT_EQ(renderer.present(image),
              "a\x1b[93mb\x1b[44mc\x1b[5md\x1b[m\x1b[93m\x1b[44me");
}

TEST_F(TerminalRendering, ShortRunOfUnchangedCellsIsWrittenAgainInsteadOfAMove) {
    start_cleared();
    put(image, 11, 0, "Hit any key", 0x07);
    EXPECT_EQ(renderer.present(image), "\x1b[12;1HHit any key");
    put(image, 11, 0, "Hit     kay", 0x07);  // the unchanged k between is written again
    EXPECT_EQ(renderer.present(image), "\x1b[12;5H    ka");
    put(image, 11, 0, "Xit     kaX", 0x07);  // nine cells between: a move is shorter
    EXPECT_EQ(renderer.present(image), "\x1b[12;1HX\x1b[12;11HX");
}

TEST_F(TerminalRendering, BlankCellsNeedOnlyTheirBackground) {
    start_cleared();
    put(image, 9, 10, "Grados ", 0x0E);
    put(image, 9, 17, "  ", 0x07);  // grey blanks after the yellow prompt
    put(image, 9, 19, "4", 0x0E);
    EXPECT_EQ(renderer.present(image), "\x1b[10;11H\x1b[93mGrados   4");
    put(image, 9, 20, " ", 0x17);  // a blank on blue needs the blue
    EXPECT_EQ(renderer.present(image), "\x1b[44m ");
}

TEST_F(TerminalRendering, TrueColourSendsTheExactVgaColours) {
    caps.truecolour = true;
    TerminalRenderer truecolour(caps, 25, 80);
    truecolour.adopt(image);
    put(image, 0, 0, "x", 0x1E);  // yellow on blue
    put(image, 0, 1, "y", 0x06);  // brown on black
    EXPECT_EQ(truecolour.present(image),
              "\x1b[1;1H\x1b[m\x1b[38;2;255;255;85m\x1b[48;2;0;0;170mx"
              "\x1b[38;2;170;85;0m\x1b[48;2;0;0;0my\x1b[?25l");
}

TEST_F(TerminalRendering, EightColourTerminalShowsBrightForegroundsInBold) {
    caps.colours = 8;
    caps.setaf = "\x1b[3%p1%dm";
    caps.setab = "\x1b[4%p1%dm";
    TerminalRenderer eight(caps, 25, 80);
    eight.adopt(image);
    put(image, 0, 0, "x", 0x0E);
    put(image, 0, 1, "y", 0x06);
    EXPECT_EQ(eight.present(image), "\x1b[1;1H\x1b[m\x1b[1m\x1b[33m\x1b[40mx\x1b[m\x1b[33m\x1b[40my\x1b[?25l");
}

TEST_F(TerminalRendering, ScrollOfTheTextAreaUsesTheTerminalsScroll) {
    start_cleared();
    for (int r = 0; r < 24; ++r) put(image, r, 0, "row" + std::to_string(r), 0x07);
    renderer.present(image);
    ScrollEvent up{0xB8000, 80, 0, 23, 0, 79, 1, 0x07};
    renderer.scrolled(up);
    // The BIOS moves the cells; the new bottom row of the area gets text.
    for (int r = 0; r < 23; ++r)
        for (int c = 0; c < 80; ++c) image.cells[static_cast<size_t>(r * 80 + c)] = image.cells[static_cast<size_t>((r + 1) * 80 + c)];
    for (int c = 0; c < 80; ++c) image.cells[static_cast<size_t>(23 * 80 + c)] = blank;
    put(image, 23, 0, "new", 0x07);
    EXPECT_EQ(renderer.present(image), "\x1b[1;24r\x1b[24;1H\n\x1b[1;25r\x1b[24;1Hnew");
}

TEST_F(TerminalRendering, CursorShapesAreHiddenUnderlineAndBlock) {
    start_cleared();
    image.cursor_row = 9;
    image.cursor_column = 23;
    image.cursor_shape = 0x0707;  // normal
    EXPECT_EQ(renderer.present(image), "\x1b[10;24H\x1b[4 q\x1b[?25h");
    image.cursor_shape = 0x0407;  // insert
    EXPECT_EQ(renderer.present(image), "\x1b[2 q");
    image.cursor_shape = 0x2707;  // hidden
    EXPECT_EQ(renderer.present(image), "\x1b[?25l");
    EXPECT_EQ(renderer.restore_sequence(), "\x1b[m\x1b[?25h\x1b[0 q");
}

TEST_F(TerminalRendering, RestoreLeavesTheTerminalsCursorStyleAloneWhenNoneWasSent) {
    start_cleared();
    EXPECT_EQ(renderer.restore_sequence(), "\x1b[m\x1b[?25h");
}

// Styles held while the terminal is asked for its own: then sent, and the
// answer put back at the end; or, unanswered, sent with the entry's way
// back (Se), and never where the entry has none.
TEST_F(TerminalRendering, CursorStylesWaitForTheTerminalsAnswer) {
    struct Case {
        std::optional<std::string> restore;
        const char* entry_reset;
        const char* style_sent;
        const char* end;
    };
    const Case cases[] = {
        {std::string("\x1b[4 q\x1b[?12h"), "", "\x1b[2 q", "\x1b[m\x1b[?25h\x1b[4 q\x1b[?12h"},
        {std::string("\x1b[4 q"), "\x1b[0 q", "\x1b[2 q", "\x1b[m\x1b[?25h\x1b[4 q"},
        {std::nullopt, "", "", "\x1b[m\x1b[?25h"},
        {std::nullopt, "\x1b[0 q", "\x1b[2 q", "\x1b[m\x1b[?25h\x1b[0 q"},
    };
    for (const Case& c : cases) {
        TerminalCaps entry = caps;
        entry.cursor_style_reset = c.entry_reset;
        TerminalRenderer held{entry, 25, 80};
        held.hold_cursor_styles();
        held.adopt(image);
        held.scrolled(clear_event());
        image.cursor_row = 9;
        image.cursor_column = 23;
        image.cursor_shape = 0x0407;  // insert
        EXPECT_EQ(held.present(image), "\x1b[m\x1b[37m\x1b[40m\x1b[H\x1b[2J\x1b[10;24H\x1b[?25h") << "no style before the answer";
        held.cursor_styles(c.restore);
        EXPECT_EQ(held.present(image), c.style_sent);
        EXPECT_EQ(held.restore_sequence(), c.end);
    }
}

// Where the terminal's own cursor cannot be seen on the program's screen
// (urxvt's, in its default foreground), the cursor is its cell: underlined
// in the normal shape, its colours reversed in the insert shape, the
// terminal's own hidden. The cell is shown plain again when the cursor
// leaves it, at the end, and by the bytes an end by a signal sends.
TEST_F(TerminalRendering, ADrawnCursorIsItsCellAndLeavesItPlain) {
    TerminalCaps drawn = caps;
    drawn.drawn_cursor = true;
    drawn.smul = "\x1b[4m";
    TerminalRenderer r{drawn, 25, 80};
    r.adopt(image);
    r.scrolled(clear_event());
    r.present(image);
    put(image, 9, 10, "12", 0x07);
    image.cursor_row = 9;
    image.cursor_column = 12;
    image.cursor_shape = 0x0607;
    EXPECT_EQ(r.present(image), "\x1b[10;11H12\x1b[4m ") << "underlined, the terminal's cursor left hidden";
    image.cursor_column = 11;
    EXPECT_EQ(r.present(image), "\x1b[10;12H2\x1b[m\x1b[37m\x1b[40m ") << "the 2 underlined, the blank plain";
    image.cursor_shape = 0x0007;
    EXPECT_EQ(r.present(image), "\x1b[10;12H\x1b[30m\x1b[47m2") << "insert: reversed";
    EXPECT_EQ(r.leave_sequence(image), "\x1b[10;12H\x1b[m\x1b[37m\x1b[40m2\x1b[11;1H");
    EXPECT_EQ(r.finish(image), "\x1b[10;12H\x1b[37m\x1b[40m2\x1b[11;1H");
    EXPECT_EQ(r.leave_sequence(image), "\x1b[11;1H") << "nothing left to put back";
    EXPECT_EQ(r.restore_sequence(), "\x1b[m\x1b[?25h");
}

TEST_F(TerminalRendering, CellBytesAreCodePage437Glyphs) {
    start_cleared();
    put(image, 0, 0, "\x01\x1b\x7f\xb0\xe0\xff", 0x07);
    EXPECT_EQ(renderer.present(image), "☺←⌂░α\u00a0");
}

// The control bytes the program cannot type (line entry takes them as
// editing keys) still have their glyphs when a cell holds them.
TEST_F(TerminalRendering, EveryControlByteIsItsGlyph) {
    start_cleared();
    std::string controls;
    for (int b = 1; b < 0x20; ++b) controls += static_cast<char>(b);
    put(image, 0, 0, controls, 0x07);
    EXPECT_EQ(renderer.present(image), "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼");
}

TEST_F(TerminalRendering, RedrawAfterAStopClearsAndDrawsEveryWrittenCell) {
    start_cleared();
    put(image, 4, 10, "Hi", 0x0E);
    renderer.present(image);
    renderer.redraw();
    EXPECT_EQ(renderer.present(image), "\x1b[m\x1b[37m\x1b[40m\x1b[H\x1b[2J\x1b[5;11H\x1b[93mHi\x1b[?25l");
}

TEST_F(TerminalRendering, RowsBeyondASmallerTerminalAreNotDrawn) {
    TerminalRenderer short_terminal(caps, 24, 80);
    short_terminal.adopt(image);
    put(image, 24, 0, "F1", 0x07);  // the last row of 25 on a 24-row terminal
    EXPECT_EQ(short_terminal.present(image), "\x1b[?25l");
}

// A terminal with fewer rows than the mode shows a window of the page.
struct ShortTerminal : ::testing::Test {
    TerminalCaps caps = TerminalCaps::xterm();
    ScreenImage image = blank_image(0x0707);

    std::string start(TerminalRenderer& renderer) {
        renderer.adopt(image);
        renderer.scrolled(clear_event(image.columns));
        return renderer.present(image);
    }
};

TEST_F(ShortTerminal, WindowFollowsTheCursorDownWithTheTerminalsScroll) {
    TerminalRenderer renderer(caps, 20, 80);
    start(renderer);
    put(image, 19, 10, "row 20", 0x07);
    image.cursor_row = 19;
    image.cursor_column = 16;
    EXPECT_EQ(renderer.present(image), "\x1b[20;11Hrow 20");
    // The cursor one row further down: the terminal scrolls one line and
    // the new row is its last.
    put(image, 20, 10, "Grados", 0x07);
    image.cursor_row = 20;
    EXPECT_EQ(renderer.present(image), "\x1b[20;1H\n\x1b[20;11HGrados");
    // Jumping further (the closing prompt at row 21 of 25, say): as far as
    // the cursor needs.
    put(image, 23, 0, "end", 0x07);
    image.cursor_row = 23;
    image.cursor_column = 3;
    EXPECT_EQ(renderer.present(image), "\x1b[20;1H\n\n\n\x1b[20;1Hend");
}

TEST_F(ShortTerminal, WindowGoesBackUpWithARedrawWhenTheCursorDoes) {
    TerminalRenderer renderer(caps, 10, 80);
    start(renderer);
    put(image, 2, 0, "top", 0x07);
    put(image, 20, 0, "low", 0x07);
    image.cursor_row = 20;
    renderer.present(image);
    image.cursor_row = 2;
    image.cursor_column = 3;
    // No further than the cursor needs: its row is the terminal's top one,
    // drawn again after a clear.
    EXPECT_EQ(renderer.present(image), "\x1b[H\x1b[2Jtop");
}

TEST_F(ShortTerminal, RowsWrittenBesideTheCursorComeIntoView) {
    TerminalRenderer renderer(caps, 24, 80);
    start(renderer);
    put(image, 9, 10, "Grados...... ", 0x0E);
    image.cursor_row = 9;
    image.cursor_column = 23;
    renderer.present(image);
    // The key line on row 25 (Ctrl-T): the window moves down one row, the
    // prompt's row stays in view.
    put(image, 24, 0, "1       2", 0x07);
    std::string out = renderer.present(image);
    // (The row scrolled in is blank in the grey of the clear.)
    EXPECT_EQ(out, "\x1b[24;1H\x1b[37m\n\x1b[24;1H1\x1b[24;9H2\x1b[9;24H");
    // A scroll of the text area is now rows 1 to 23 of the terminal.
    renderer.scrolled(text_area_scroll());
    scroll_memory(image, 0, 23);
    image.cursor_row = 23;
    image.cursor_column = 0;
    out = renderer.present(image);
    EXPECT_EQ(out.rfind("\x1b[1;23r\x1b[23;1H\n\x1b[1;24r", 0), 0u) << out;
    EXPECT_EQ(out.find("1       2"), std::string::npos) << "the key line did not move: " << out;
}

TEST_F(ShortTerminal, CursorWinsOverARowThatCannotBeInViewWithIt) {
    TerminalRenderer renderer(caps, 10, 80);
    start(renderer);
    image.cursor_row = 9;
    image.cursor_column = 23;
    renderer.present(image);
    put(image, 24, 0, "1       2", 0x07);
    EXPECT_EQ(renderer.present(image), "") << "rows 1 to 10 stay; the key line waits";
}

TEST_F(ShortTerminal, NarrowTerminalMovesSidewaysInHalfWidths) {
    TerminalRenderer renderer(caps, 10, 20);
    image = blank_image(0x0707, 40);
    start(renderer);
    put(image, 5, 10, "Grados...... 4", 0x07);
    image.cursor_row = 5;
    image.cursor_column = 24;
    // Columns 10 to 29 in view: the prompt from its start, and the cursor.
    EXPECT_EQ(renderer.present(image), "\x1b[H\x1b[2J\x1b[6;1HGrados...... 4");
    put(image, 5, 24, "5678", 0x07);
    image.cursor_column = 28;
    EXPECT_EQ(renderer.present(image), "5678") << "typing on stays in the same window";
}

// What a narrow terminal shows of a row written while the window had slid
// right for a long entry: the text from its start where it fits, also with
// the cursor hidden (whose column says nothing of the text).
TEST_F(ShortTerminal, TextJustWrittenShowsFromItsStart) {
    struct Case {
        const char* what;
        int terminal_columns;
        const char* text;
        uint16_t shape;  // the cursor after the text
        const char* shown;
    };
    const Case cases[] = {
        {"hidden cursor, text that fits", 32, "Hit any key to return to system", 0x2707,
         "Hit any key to return to system"},
        {"hidden cursor, text wider than the terminal: cut with a mark", 20, "Hit any key to return to system", 0x2707,
         "Hit any key to retu\u25ba"},
        {"shown cursor after a text that fits with it", 20, "Redo from start", 0x0607, "Redo from start"},
    };
    for (const Case& c : cases) {
        TerminalRenderer renderer(caps, 10, c.terminal_columns);
        image = blank_image(0x0707, 40);
        start(renderer);
        // A long entry on row 5: the window slides right with the cursor.
        put(image, 5, 10, "Grados...... 1234567890123456", 0x07);
        image.cursor_row = 5;
        image.cursor_column = 39;
        renderer.present(image);
        put(image, 6, 0, c.text, 0x07);
        image.cursor_row = 6;
        image.cursor_column = static_cast<uint8_t>(std::string(c.text).size());
        image.cursor_shape = c.shape;
        std::string out = renderer.present(image);
        EXPECT_NE(out.find(std::string("\x1b[7;1H") + c.shown), std::string::npos) << c.what << ": " << out;
    }
}

// Row `row` of the page as the bytes drew it on a terminal whose top-left
// is the page's: its characters (UTF-8) by column, the blanks at its end
// left out. Cursor moves (CUP) place the text; other sequences draw nothing.
std::string terminal_row(const std::string& bytes, int row) {
    std::vector<std::string> cells;
    int r = 0, c = 0;
    for (size_t i = 0; i < bytes.size();) {
        if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            size_t end = i + 2;
            while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
            if (end < bytes.size() && bytes[end] == 'H') {
                int a = 1, b = 1;
                sscanf(bytes.substr(i + 2, end - i - 2).c_str(), "%d;%d", &a, &b);
                r = a - 1;
                c = b - 1;
            }
            i = end + 1;
            continue;
        }
        size_t length = 1;
        auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead >= 0xF0) length = 4; else if (lead >= 0xE0) length = 3; else if (lead >= 0xC0) length = 2;
        if (r == row) {
            if (cells.size() <= static_cast<size_t>(c)) cells.resize(static_cast<size_t>(c) + 1, " ");
            cells[static_cast<size_t>(c)] = bytes.substr(i, length);
        }
        ++c;
        i += length;
    }
    std::string text;
    for (const std::string& cell : cells) text += cell;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// A narrow terminal shows a number whole or not at all, and a mark (a
// triangle pointing at the rest) where the window cuts a row; the row of
// the cursor from its start where it fits.
TEST_F(ShortTerminal, ANumberIsShownWholeOrNotAtAllAndACutRowIsMarked) {
    struct Case {
        const char* what;
        int terminal_columns;
        int cursor_row, cursor_column;
        uint16_t shape;
        int row;            // the row looked at
        const char* shown;  // what the terminal shows of it, from its first column
    };
    const Case cases[] = {
        {"the closing prompt whole and the result's number whole beside it", 30, 20, 47, 0x0607, 16,
         "\u25c445.50834"},
        {"the closing prompt whole", 30, 20, 47, 0x0607, 20, "    press ENTER to finish"},
        {"the result too wide: the number whole, the label cut", 20, 17, 0, 0x2707, 16,
         "\u25c4ados...... 45.50834"},
        {"the window beside the closing prompt: the result's number not at all", 20, 20, 47, 0x0607, 16,
         "\u25c4"},
        {"the entry's row from its start, the cursor after it", 20, 10, 25, 0x0607, 10, "Minutos..... 12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalRenderer renderer(caps, 25, c.terminal_columns);
        image = blank_image(0x0707, 80);
        start(renderer);
        put(image, 10, 10, "Minutos..... 12", 0x07);
        put(image, 16, 10, "Grados...... 45.50834", 0x0E);
        put(image, 20, 26, "press ENTER to finish", 0x07);
        image.cursor_row = static_cast<uint8_t>(c.cursor_row);
        image.cursor_column = static_cast<uint8_t>(c.cursor_column);
        image.cursor_shape = c.shape;
        const std::string out = renderer.present(image);
        EXPECT_EQ(terminal_row(out, c.row), c.shown) << out;
    }
}

TEST_F(ShortTerminal, FinishPutsTheCursorOnARowOfItsOwnBelowTheText) {
    struct Case {
        const char* what;
        int text_row, cursor_row, cursor_column;
        std::string expected;
    };
    const Case cases[] = {
        {"cursor inside the last row", 10, 10, 5, "\x1b[12;1H"},
        {"cursor at the start of the row with the last text", 10, 10, 0, "\x1b[12;1H"},
        {"cursor already on an empty row below the text", 10, 14, 0, ""},
        {"text on the terminal's last row", 24, 24, 22, "\x1b[25;1H\r\n"},
    };
    for (const Case& c : cases) {
        TerminalRenderer renderer(caps, 25, 80);
        image = blank_image(0x0707);
        start(renderer);
        put(image, c.text_row, 0, "Input past end of file", 0x07);
        image.cursor_row = static_cast<uint8_t>(c.cursor_row);
        image.cursor_column = static_cast<uint8_t>(c.cursor_column);
        renderer.present(image);
        EXPECT_EQ(renderer.finish(image), c.expected) << c.what;
    }
}

TEST_F(ShortTerminal, NothingIsFinishedWhenNothingWasDrawn) {
    TerminalRenderer renderer(caps, 25, 80);
    renderer.adopt(image);
    EXPECT_EQ(renderer.finish(image), "");
}

// Without cursor addressing the rows go out as lines, in order.
struct LineMode : ::testing::Test {
    TerminalCaps caps;  // a terminal with no capabilities but the bell
    ScreenImage image = blank_image(0x0707);
    TerminalRenderer renderer{[] {
                                  TerminalCaps c;
                                  c.bel = "\a";
                                  return c;
                              }(),
                              25, 80};

    std::string prompt_at(int row, const std::string& text, int cursor = -1) {
        put(image, row, 0, text, 0x0E);
        image.cursor_row = static_cast<uint8_t>(row);
        image.cursor_column = static_cast<uint8_t>(cursor < 0 ? text.size() : static_cast<size_t>(cursor));
        return renderer.present(image);
    }
};

TEST_F(LineMode, RowsAreWrittenAsLinesDownToTheCursor) {
    ASSERT_TRUE(renderer.line_mode());
    renderer.adopt(image);
    renderer.scrolled(clear_event());
    put(image, 1, 2, "Title", 0x0E);
    EXPECT_EQ(prompt_at(3, "Grados... "), "\r\n  Title\r\n\r\nGrados... ");
    EXPECT_EQ(prompt_at(3, "Grados... 45"), "45");
    // A backspace: back one, a blank over the 5, back again.
    EXPECT_EQ(prompt_at(3, "Grados... 4 ", 11), "\b \b");
    renderer.bell();
    EXPECT_EQ(renderer.present(image), "\a");
    // Moving the cursor back along the line (a step with BS, far with CR
    // and the start of the line again), then forward over it again.
    image.cursor_column = 9;
    EXPECT_EQ(renderer.present(image), "\b\b");
    image.cursor_column = 2;
    EXPECT_EQ(renderer.present(image), "\rGr");
    image.cursor_column = 11;
    EXPECT_EQ(renderer.present(image), "ados... 4");
}

TEST_F(LineMode, ScrollsKeepTheOrderAndAClearStartsANewLine) {
    renderer.adopt(image);
    renderer.scrolled(clear_event());
    prompt_at(23, "Grados... x");
    // Enter at the bottom row: the text area scrolls, the report and the
    // prompt come on the rows below.
    renderer.scrolled(text_area_scroll());
    scroll_memory(image, 0, 23);
    put(image, 23, 0, "Redo from start", 0x07);
    renderer.scrolled(text_area_scroll());
    scroll_memory(image, 0, 23);
    EXPECT_EQ(prompt_at(23, "Grados... "), "\r\nRedo from start\r\nGrados... ");
    renderer.scrolled(clear_event());
    EXPECT_EQ(prompt_at(0, "Top"), "\r\nTop");
}

// The function-key line (the page's last row) is never a line of text; a
// prompt written over it is, up to the cursor.
TEST_F(LineMode, TheKeyLineIsNeverShown) {
    renderer.adopt(image);
    renderer.scrolled(clear_event());
    std::string all = prompt_at(23, "Grados... ");
    put(image, 24, 0, "1       2       3       4       5       6", 0x07);
    all += renderer.present(image);
    all += prompt_at(24, "Hit any key to return to system");
    // CR LF there scrolls the whole page: the key line's rest moves up with
    // the prompt.
    renderer.scrolled(ScrollEvent{0xB8000, 80, 0, 24, 0, 79, 1, 0x07});
    scroll_memory(image, 0, 24);
    image.cursor_row = 24;
    image.cursor_column = 0;
    all += renderer.present(image);
    all += renderer.finish(image);
    EXPECT_EQ(all.find('5'), std::string::npos) << all;
    EXPECT_NE(all.find("\r\nHit any key to return to system\r\n"), std::string::npos) << all;
}

TEST_F(LineMode, TheKeyLineIsNotWrittenOutAtTheEnd) {
    renderer.adopt(image);
    renderer.scrolled(clear_event());
    put(image, 24, 0, "1       2", 0x07);
    std::string all = prompt_at(3, "Grados... ");  // before the end: the operands of + are unordered
    all += renderer.finish(image);
    EXPECT_EQ(all, "\r\n\r\n\r\nGrados... \r\n");
}

TEST_F(LineMode, NoEscapeIsEverSentAndTheEndIsALineEnd) {
    renderer.adopt(image);
    renderer.scrolled(clear_event());
    std::string all = prompt_at(4, "Grados... \x1b\x01\xb0");
    put(image, 6, 0, "Hit any key", 0x07);  // below the cursor: written at the end
    renderer.redraw();
    all += renderer.present(image);
    std::string end = renderer.finish(image);
    all += end + renderer.restore_sequence();
    EXPECT_EQ(all.find('\x1b'), std::string::npos) << all;
    EXPECT_NE(all.find("Grados... ←☺░"), std::string::npos) << all;
    EXPECT_EQ(end, "\r\n\r\nHit any key\r\n");
}

// Every text of the dialogue fits in 48 columns: the 80-column mode down
// to there, the 40-column mode only below.
TEST(TextMode, FortyColumnsOnlyBelowFortyEight) {
    struct Case {
        int rows, columns;
        uint8_t bios_mode, mode_rows;
    };
    const Case cases[] = {
        {25, 80, 3, 25}, {24, 79, 3, 25}, {25, 48, 3, 25}, {25, 47, 1, 25},
        {10, 20, 1, 25}, {43, 79, 3, 43}, {60, 132, 3, 50}, {49, 47, 1, 43},
    };
    for (const Case& c : cases) {
        TerminalTextMode mode = text_mode_for(c.rows, c.columns);
        EXPECT_EQ(mode.bios_mode, c.bios_mode) << c.columns << "x" << c.rows;
        EXPECT_EQ(mode.rows, c.mode_rows) << c.columns << "x" << c.rows;
    }
}

}  // namespace
