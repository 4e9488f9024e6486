// What a terminal shows of the stand-in: the text mode chosen for the
// terminal's size, and the displayed page as the renderer takes it. Shared
// by the hosts that draw on a terminal (the Linux terminal and the page's).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/settings.h"

class StandInPc;

// The displayed text page as the renderer needs it.
struct ScreenImage {
    uint8_t columns = 80, rows = 25;
    std::vector<uint16_t> cells;  // character | attribute << 8, row by row
    uint8_t cursor_row = 0, cursor_column = 0;
    uint16_t cursor_shape = 0x0607;  // start line << 8 | end line; start bit 5: hidden
    std::array<uint8_t, 16> palette{};  // palette registers, rgbRGB; all 0: not loaded
    bool blink_enabled = true;          // attribute bit 7 blinks (else bright background)
};

// A blank cell shows only its background: any foreground (bold, blink)
// will do.
inline bool blank_cell(uint16_t cell) {
    auto ch = static_cast<uint8_t>(cell);
    return ch == 0x00 || ch == 0x20 || ch == 0xFF;
}

// The text mode for a terminal of that size: BIOS mode and rows.
struct TerminalTextMode {
    uint8_t bios_mode = 3;
    uint8_t rows = 25;
};
// The 80-column text mode (40 on a terminal narrower than 48 columns, in
// which every text of the dialogue fits) with the most rows of 25, 43 and
// 50 that fit (25 on a smaller terminal).
TerminalTextMode text_mode_for(int terminal_rows, int terminal_columns);
// The stand-in's settings that start it in that text mode.
PcSettings settings_for_terminal(int terminal_rows, int terminal_columns);

// Reads the displayed page of the stand-in's video memory, its cursor and
// palette into `image` (whose cells keep their storage from one present to
// the next).
void capture_screen(StandInPc& pc, ScreenImage& image);
