// The logical text screen: cursor, text area above the function-key line,
// the colour attribute, the item and wrap rules, and the routing of output
// to the screen or to standard output.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "console/display_adapter.h"

using TextAttribute = uint8_t;  // bits 0-3 foreground, 4-6 background, 7 blink

// A counted text: the fixed labels and prompts are held so.
struct TextString {
    uint16_t length = 0;
    const uint8_t* bytes = nullptr;
    constexpr TextString() = default;
    constexpr TextString(const uint8_t* b, uint16_t n) : length(n), bytes(b) {}
    TextString(std::string_view s)
        : length(static_cast<uint16_t>(s.size())), bytes(reinterpret_cast<const uint8_t*>(s.data())) {}
};

// Set once at start-up: whether handles 0 and 1 are the console device.
struct ConsoleRedirection {
    bool input_redirected = false;
    bool output_redirected = false;
};

struct ScreenState {
    CursorPosition cursor = {};
    uint8_t width = 80;
    uint8_t rows = 25;
    uint8_t view_top = 1;
    uint8_t view_bottom = 24;
    TextAttribute attribute = 0x07;
    TextAttribute fill_attribute = 0x07;
    uint8_t foreground = 7;
    uint8_t background = 0;
    uint8_t border = 0;
    bool cursor_visible = false;
    bool key_line_on = false;
    bool drawing_key_line = false;
    bool edit_echo = false;
    bool edit_mode = false;
    bool prefix_pending = false;
    uint8_t output_column = 1;
    ConsoleRedirection redirection = {};
};

// The read-only view of the screen record, for the other console modules.
const ScreenState& screen_state();

void set_console_redirection(ConsoleRedirection redirection);
ConsoleRedirection console_redirection();

// --- the console's start and end -------------------------------------------
// Detects the display and adopts the text mode and the cursor found; draws
// nothing.
void start_screen();
// Once, before the first screen access.
void prepare_screen();
bool screen_prepared();
// At the end, only when the screen was prepared: the display as found.
void restore_screen();

// --- operations of the dialogue --------------------------------------------
void clear_screen();
// Each value optional; at least one, at most three (error 5 otherwise).
void set_color(std::initializer_list<std::optional<int>> values);
void print_text(TextString text);
void print_line(TextString text);

// --- character level ---------------------------------------------------------
void fit_item(int length);
void write_text(TextString text);
void write_char(uint8_t byte);
void write_glyph(uint8_t byte);
void end_line();
uint8_t cursor_column();
void new_line();
void advance_row();
void set_cursor(CursorPosition at);
enum class CursorLook { Normal, Insert };
void show_cursor(CursorLook look);
void hide_cursor();
void scroll_viewport();
void refresh_key_line();
void toggle_key_line();
void beep();

// Line entry switches these while it edits a line.
void set_edit_flags(bool edit_mode, bool edit_echo);

// Stores the cursor without reaching the display.
void place_cursor(CursorPosition at);

// Forgets everything, as a fresh load of the program does.
void reset_text_screen();
