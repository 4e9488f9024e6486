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

// Detects the display, adopts its state and fills the mode fields and the
// start cursor of the text screen. Sends nothing visible but the page
// selection.
void start_screen();
// Once, before the first screen access.
void prepare_screen();
bool screen_prepared();
// At the end, only when the screen was prepared.
void restore_screen();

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
