#include "host/terminal_renderer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint16_t blank = 0x0720;

ScreenImage blank_image(uint16_t shape = 0x2707) {
    ScreenImage image;
    image.cells.assign(80 * 25, blank);
    image.cursor_shape = shape;
    return image;
}

void put(ScreenImage& image, int row, int column, const std::string& text, uint8_t attribute) {
    for (size_t i = 0; i < text.size(); ++i)
        image.cells[static_cast<size_t>(row * 80 + column) + i] =
            static_cast<uint16_t>(static_cast<uint8_t>(text[i]) | attribute << 8);
}

// A renderer on an xterm of 80 x 25 that has shown the cleared screen of
// the program (the terminal and the renderer agree on every cell).
struct TerminalRendering : ::testing::Test {
    TerminalCaps caps = TerminalCaps::xterm();
    TerminalRenderer renderer{caps, 25, 80};
    ScreenImage image = blank_image();

    void start_cleared() {
        renderer.adopt(image);
        ScrollEvent clear{0xB8000, 80, 0, 23, 0, 79, 0, 0x07};
        renderer.scrolled(clear);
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
    EXPECT_EQ(renderer.present(image), "\x1b[10;24H\x1b[4 q\x1b[?12l\x1b[?25h");
    image.cursor_shape = 0x0407;  // insert
    EXPECT_EQ(renderer.present(image), "\x1b[2 q");
    image.cursor_shape = 0x2707;  // hidden
    EXPECT_EQ(renderer.present(image), "\x1b[?25l");
    EXPECT_EQ(renderer.restore_sequence(), "\x1b[m\x1b[0 q\x1b[?12l\x1b[?25h");
}

TEST_F(TerminalRendering, RestoreLeavesTheTerminalsCursorStyleAloneWhenNoneWasSent) {
    start_cleared();
    EXPECT_EQ(renderer.restore_sequence(), "\x1b[m\x1b[?12l\x1b[?25h");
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

}  // namespace
