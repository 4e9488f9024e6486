// The text screen's binding to PC display hardware: detection of the
// adapter and display, the text mode adopted at start, video memory writes,
// scrolling, the hardware cursor and the border, and the display given back
// at the end.
#pragma once

#include <cstdint>

enum class AdapterClass { Mda, Cga, Ega, Mcga, Vga, Hercules };

enum class DisplayType { Monochrome, PlainColour, EnhancedColour, McgaVga, VgaColour, VgaMonochrome };

using CursorShape = uint16_t;  // start scan line in the high byte, end in the low
constexpr CursorShape hidden_cursor_shape = 0x2707;

// 1-based, as the text screen counts.
struct CursorPosition {
    uint8_t row = 1;
    uint8_t column = 1;
    friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

// The text mode in use and where the cursor is, as the text screen takes
// them over.
struct DisplayStart {
    uint8_t columns = 80;
    uint8_t rows = 25;
    CursorPosition cursor = {};
};

// The display's part of start_screen: detects the display and adopts its
// state; sends nothing visible but the page selection.
DisplayStart start_display();
// The display's part of prepare_screen: the mode set when the mode found
// cannot be kept (the cursor shown at `cursor`, hidden unless
// `cursor_visible`) and the page. True when the cursor was found on the
// last row, so the text area owes a scroll.
bool prepare_display(CursorPosition cursor, bool cursor_visible);
bool display_prepared();
// The palette of the mode in use with the border as the 17th value, where
// the adapter has palette registers.
void display_load_palette(uint8_t border);

// The display's parts of restore_screen. First the equipment byte as found
// and the mode found at start adopted again; `mode_set` when it is not the
// one in use and has to be set (display_set_mode, the cursor as for
// prepare_display).
struct DisplayRestore {
    uint8_t columns = 80;
    uint8_t rows = 25;
    bool mode_set = false;
};
DisplayRestore display_readopt_start_mode();
void display_set_mode(CursorPosition cursor, bool cursor_visible);
// The page found at start shown again; gives where its cursor is.
CursorPosition display_select_start_page();
// The cursor shown at `at` with the shape found at start.
void display_show_start_cursor(CursorPosition at);

void display_write_cells(uint8_t row, uint8_t column, const uint8_t* bytes, uint8_t count, uint8_t attribute);
void display_scroll_up(uint8_t top, uint8_t bottom, uint8_t left, uint8_t right, uint8_t lines, uint8_t fill_attribute);
void display_fill_row(uint8_t row, uint8_t column, uint8_t count, uint8_t attribute);
void display_set_cursor(CursorPosition at, CursorShape shape);
void display_set_border(uint8_t value);

CursorShape normal_cursor_shape();
CursorShape insert_cursor_shape();
AdapterClass display_adapter_class();
DisplayType display_type();
// BIOS mode of the descriptor in use (0 to 3, or 7).
uint8_t display_bios_mode();
// The display already has the hidden shape (the shape cache holds it).
bool display_cursor_hidden();

// Forgets everything, as a fresh load of the program does.
void reset_display_adapter();
