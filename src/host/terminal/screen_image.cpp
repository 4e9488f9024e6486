#include "host/terminal/screen_image.h"

#include "pc/pc.h"

TerminalTextMode text_mode_for(int terminal_rows, int terminal_columns) {
    TerminalTextMode mode;
    mode.bios_mode = terminal_columns < 48 ? 1 : 3;
    // Tested from the largest down, so 45 terminal rows give 43; 24 give 25, one more than the
    // terminal has.
    mode.rows = terminal_rows >= 50 ? 50 : terminal_rows >= 43 ? 43 : 25;
    return mode;
}

PcSettings settings_for_terminal(int terminal_rows, int terminal_columns) {
    PcSettings settings;
    TerminalTextMode mode = text_mode_for(terminal_rows, terminal_columns);
    settings.video.start_mode = mode.bios_mode;
    settings.video.start_rows = mode.rows;
    return settings;
}

void capture_screen(StandInPc& pc, ScreenImage& image) {
    VideoBios::View v = pc.video().view();
    image.columns = v.columns;
    image.rows = v.rows;
    image.cells.resize(static_cast<size_t>(v.columns) * v.rows);
    const PcMemory& memory = pc.memory();
    // A cell takes two bytes, rows following without gaps: at 80 columns, row 1 starts at cell 80,
    // byte 160 of the page.
    for (size_t i = 0; i < image.cells.size(); ++i)
        image.cells[i] = memory.word(v.page_linear + static_cast<uint32_t>(i * 2));
    image.cursor_row = v.cursor_row;
    image.cursor_column = v.cursor_column;
    image.cursor_shape = v.cursor_shape;
    for (size_t i = 0; i < 16; ++i) image.palette[i] = v.palette[i];
    image.blink_enabled = v.blink_enabled;
}
