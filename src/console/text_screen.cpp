#include "console/text_screen.h"

#include "runtime/dos_services.h"
#include "runtime/run_time_errors.h"

namespace {

ScreenState screen = {};

enum class Route { Screen, Redirected, None };

Route route_of_next_byte() {
    if (!screen.redirection.output_redirected) return Route::Screen;
    if (!screen.edit_echo && !screen.drawing_key_line) return Route::Redirected;
    if (screen.edit_echo && !screen.redirection.input_redirected) return Route::Screen;
    return Route::None;
}

void ensure_prepared() {
    if (!display_prepared()) prepare_screen();
}

// The text mode in use: width, rows, the text area above the key line, the
// start attributes.
void set_screen_mode(uint8_t width, uint8_t rows) {
    screen.width = width;
    screen.rows = rows;
    screen.view_top = 1;
    screen.view_bottom = static_cast<uint8_t>(rows - 1);
    screen.attribute = 0x07;
    screen.fill_attribute = 0x07;
}

// Turns the function-key line off, blanking its row if it was on.
void key_line_off() {
    if (!screen.key_line_on) return;
    screen.key_line_on = false;
    refresh_key_line();
}

// Where the hardware cursor shows: a full row waiting to wrap shows it on
// its last column.
CursorPosition shown_position() {
    CursorPosition at = screen.cursor;
    if (at.column > screen.width) at.column = screen.width;
    return at;
}

bool in_text_area(uint8_t row) { return row >= screen.view_top && row <= screen.view_bottom; }

void move_to_new_line() {
    screen.cursor.column = 1;
    if (screen.cursor.row == screen.rows) screen.cursor.row = screen.view_bottom;
    if (screen.cursor.row == screen.view_bottom) {
        scroll_viewport();
    } else {
        ++screen.cursor.row;
    }
}

void move_home() { screen.cursor = {screen.view_top, 1}; }

bool can_move_up() { return in_text_area(screen.cursor.row) && screen.cursor.row != screen.view_top; }
bool can_move_down() { return in_text_area(screen.cursor.row) && screen.cursor.row != screen.view_bottom; }

void move_up() {
    if (can_move_up()) --screen.cursor.row;
}
void move_down() {
    if (can_move_down()) ++screen.cursor.row;
}
void move_right() {
    if (screen.cursor.column < screen.width) {
        ++screen.cursor.column;
    } else if (can_move_down()) {
        ++screen.cursor.row;
        screen.cursor.column = 1;
    }
}
void move_left() {
    if (screen.cursor.column > 1) {
        // From a full row waiting to wrap this lands on the last column.
        --screen.cursor.column;
    } else if (can_move_up()) {
        --screen.cursor.row;
        screen.cursor.column = screen.width;
    }
}

// The hardware cursor after a printable character.
void follow_with_cursor() {
    if (screen.cursor_visible) {
        display_set_cursor(shown_position(), normal_cursor_shape());
    } else if (!display_cursor_hidden()) {
        display_set_cursor(shown_position(), hidden_cursor_shape);
    }
}

void put_printable(uint8_t byte) {
    ensure_prepared();
    if (screen.cursor.column > screen.width) move_to_new_line();
    display_write_cells(screen.cursor.row, screen.cursor.column, &byte, 1, screen.attribute);
    ++screen.cursor.column;
    follow_with_cursor();
}

void put_tab() {
    do {
        put_printable(' ');
    } while ((screen.cursor.column - 1) % 8 != 0);
}

void clear_text_area() {
    ensure_prepared();
    display_scroll_up(screen.view_top, screen.view_bottom, 1, screen.width, 0, screen.fill_attribute);
    refresh_key_line();
    move_home();
}

// A control function of the screen route; false when the byte has none.
// Every one ends by storing the cursor with set_cursor, the bell and the
// tab included.
bool run_control(uint8_t byte) {
    switch (byte) {
    case 0x07:
        beep();
        break;
    case 0x09:
        put_tab();
        break;
    case 0x0A:
    case 0x0D:
        ensure_prepared();
        move_to_new_line();
        break;
    case 0x0B:
        move_home();
        break;
    case 0x0C:
        clear_text_area();
        break;
    case 0x1C:
        move_right();
        break;
    case 0x1D:
        move_left();
        break;
    case 0x1E:
        move_up();
        break;
    case 0x1F:
        move_down();
        break;
    default:
        return false;
    }
    set_cursor(screen.cursor);
    return true;
}

void write_to_screen(uint8_t byte) {
    if (screen.edit_mode) {
        if (screen.prefix_pending) {
            screen.prefix_pending = false;
            if (byte == 0xFF) {
                put_printable(0xFF);
            } else if (byte == 0x08) {
                if (screen.cursor.column > 1) {
                    ensure_prepared();
                    --screen.cursor.column;  // a pending wrap steps back onto the last cell
                    uint8_t blank = ' ';
                    display_write_cells(screen.cursor.row, screen.cursor.column, &blank, 1, screen.attribute);
                    set_cursor(screen.cursor);
                }
            } else if (byte == 0x15) {
                toggle_key_line();
            } else if (byte == 0x07 || (byte >= 0x09 && byte <= 0x0D) || byte >= 0x1C) {
                if (byte <= 0x1F) run_control(byte);
            }
            return;
        }
        if (byte == 0x0D) {
            run_control(byte);
        } else if (byte == 0xFF) {
            screen.prefix_pending = true;
        } else {
            put_printable(byte);
        }
        return;
    }
    if (byte >= 0x20 || byte == 0x08 || byte <= 0x06 || (byte >= 0x0E && byte <= 0x1B)) {
        put_printable(byte);
        return;
    }
    run_control(byte);
}

// A byte on the redirected route, in its DOS form, one DOS write a byte
// (a line end two), the output column counted as it goes.
[[gnu::always_inline]] inline void write_redirected(DosByteWriter& dos, uint8_t byte) {
    switch (byte) {
    case 0x00:
        return;
    case 0x0A:
    case 0x0D:
        dos.write(0x0D);
        dos.write(0x0A);
        screen.output_column = 1;
        return;
    case 0x09:
        dos.write(byte);
        // The next column 8k + 1 above the current one, in 8 bits: past 249
        // it wraps to 1, and from 0 (a long line wrapped) it is 1.
        screen.output_column = static_cast<uint8_t>((screen.output_column + 7) / 8 * 8 + 1);
        return;
    case 0x0B:
    case 0x0C:
        dos.write(byte);
        screen.output_column = 1;
        return;
    default:
        dos.write(byte);
        ++screen.output_column;
        return;
    }
}

}  // namespace

const ScreenState& screen_state() { return screen; }

void set_console_redirection(ConsoleRedirection r) { screen.redirection = r; }
ConsoleRedirection console_redirection() { return screen.redirection; }

void reset_text_screen() { screen = {}; }

void start_screen() {
    // The display first; the text screen then takes the mode's size, text
    // area and start attributes, and the cursor found.
    DisplayStart found = start_display();
    set_screen_mode(found.columns, found.rows);
    screen.cursor = found.cursor;
}

void prepare_screen() {
    if (prepare_display(shown_position(), screen.cursor_visible)) scroll_viewport();
    display_load_palette(screen.border);
}

bool screen_prepared() { return display_prepared(); }

void restore_screen() {
    if (!display_prepared()) return;
    // 1., 2. The mode found at start; when it has to be set, the text area
    // is cleared with it and the cursor goes to its top.
    DisplayRestore again = display_readopt_start_mode();
    set_screen_mode(again.columns, again.rows);
    if (again.mode_set) {
        display_set_mode(shown_position(), screen.cursor_visible);
        screen.cursor = {screen.view_top, 1};
        refresh_key_line();
    }
    // 3. Palette.
    display_load_palette(screen.border);
    // 4. The hardware cursor at the logical one, hidden; the page found.
    display_set_cursor(shown_position(), hidden_cursor_shape);
    CursorPosition found = display_select_start_page();
    // 5. The function-key line off; 6. the cursor shown where the page has
    // it, with the shape found at start.
    key_line_off();
    display_show_start_cursor(found);
}

void place_cursor(CursorPosition at) { screen.cursor = at; }

void set_edit_flags(bool edit_mode, bool edit_echo) {
    screen.edit_mode = edit_mode;
    screen.edit_echo = edit_echo;
    screen.prefix_pending = false;
}

void clear_screen() {
    clear_text_area();
    set_cursor(screen.cursor);
}

void set_color(std::initializer_list<std::optional<int>> values) {
    // foreground, background, border: each given or kept, with its limit.
    constexpr int limits[3] = {31, 15, 15};
    int given[3] = {-1, -1, -1};
    bool any = false;
    size_t index = 0;
    for (const std::optional<int>& v : values) {
        if (index < 3 && v.has_value()) {
            if (*v < 0 || *v > limits[index]) raise_error(error_code::illegal_function_call);
            given[index] = *v;
            any = true;
        }
        ++index;
    }
    if (!any || values.size() > 3) raise_error(error_code::illegal_function_call);

    ensure_prepared();
    uint8_t foreground = given[0] >= 0 ? static_cast<uint8_t>(given[0]) : screen.foreground;
    uint8_t background = given[1] >= 0 ? static_cast<uint8_t>(given[1]) : screen.background;
    uint8_t border_colour = given[2] >= 0 ? static_cast<uint8_t>(given[2]) : screen.border;
    if (display_bios_mode() == 7 && display_adapter_class() == AdapterClass::Ega &&
        !((foreground & 7) == 0 && (background & 7) == 7))
        background = 0;
    screen.foreground = foreground;
    screen.background = background;
    screen.attribute = static_cast<TextAttribute>((foreground >= 16 ? 0x80 : 0) | ((background & 7) << 4) | (foreground & 15));
    screen.fill_attribute = screen.attribute;
    DisplayType type = display_type();
    if (type == DisplayType::Monochrome || type == DisplayType::PlainColour) {
        screen.border = border_colour;
        display_set_border(static_cast<uint8_t>(border_colour + ((background & 8) << 1)));
    }
}

void fit_item(int length) {
    // An empty item never ends a line, not even past the right margin of a
    // long redirected line.
    if (length == 0) return;
    int c = cursor_column();
    int room = screen.width - (c - 1);
    if (length > room && c != 1) end_line();
}

void print_text(TextString text) {
    fit_item(text.length);
    write_text(text);
}

void print_line(TextString text) {
    print_text(text);
    end_line();
}

void write_text(TextString text) {
    if (text.length == 0) return;
    bool plain = !screen.redirection.output_redirected && !screen.edit_mode &&
                 screen.cursor.column - 1 + text.length <= screen.width;
    for (uint16_t i = 0; plain && i < text.length; ++i) plain = text.bytes[i] >= 0x20;
    if (plain) {
        ensure_prepared();
        display_write_cells(screen.cursor.row, screen.cursor.column, text.bytes, static_cast<uint8_t>(text.length),
                            screen.attribute);
        screen.cursor.column = static_cast<uint8_t>(screen.cursor.column + text.length);
        follow_with_cursor();
        return;
    }
    // Writing a byte changes nothing that chooses the route: one choice
    // serves the whole text.
    if (route_of_next_byte() == Route::Redirected) {
        DosByteWriter dos(1);
        for (uint16_t i = 0; i < text.length; ++i) write_redirected(dos, text.bytes[i]);
        return;
    }
    for (uint16_t i = 0; i < text.length; ++i) write_char(text.bytes[i]);
}

void write_char(uint8_t byte) {
    switch (route_of_next_byte()) {
    case Route::Screen:
        write_to_screen(byte);
        break;
    case Route::Redirected: {
        DosByteWriter dos(1);
        write_redirected(dos, byte);
        break;
    }
    case Route::None:
        break;
    }
}

void write_glyph(uint8_t byte) {
    write_char(byte);
    if (byte == 0xFF) write_char(0xFF);
}

void end_line() { write_char(0x0D); }

uint8_t cursor_column() { return screen.redirection.output_redirected ? screen.output_column : screen.cursor.column; }

void new_line() { run_control(0x0D); }

void advance_row() {
    if (screen.cursor.row == screen.rows) screen.cursor.row = screen.view_bottom;
    if (screen.cursor.row != screen.view_bottom) ++screen.cursor.row;
    screen.cursor.column = 1;
}

void set_cursor(CursorPosition at) {
    ensure_prepared();
    screen.cursor = at;
    if (screen.cursor_visible) {
        display_set_cursor(shown_position(), normal_cursor_shape());
    } else {
        display_set_cursor(shown_position(), hidden_cursor_shape);
    }
}

void show_cursor(CursorLook look) {
    ensure_prepared();
    display_set_cursor(shown_position(), look == CursorLook::Insert ? insert_cursor_shape() : normal_cursor_shape());
}

void hide_cursor() {
    ensure_prepared();
    display_set_cursor(shown_position(), hidden_cursor_shape);
}

void scroll_viewport() {
    ensure_prepared();
    uint8_t lines = screen.view_top == screen.view_bottom ? 0 : 1;
    display_scroll_up(screen.view_top, screen.view_bottom, 1, screen.width, lines, screen.fill_attribute);
}

void refresh_key_line() {
    ensure_prepared();
    CursorPosition saved = screen.cursor;
    screen.cursor = {screen.rows, 1};
    hide_cursor();
    if (!screen.key_line_on) {
        display_fill_row(screen.rows, 1, screen.width, screen.fill_attribute);
    } else {
        screen.drawing_key_line = true;
        for (int key = 1; key <= screen.width / 8; ++key) {
            int digits = key < 10 ? 1 : 2;
            if (key >= 10) write_char(static_cast<uint8_t>('0' + key / 10));
            write_char(static_cast<uint8_t>('0' + key % 10));
            for (int pad = digits; pad < 8; ++pad) write_char(' ');
        }
        screen.drawing_key_line = false;
    }
    set_cursor(saved);
}

void toggle_key_line() {
    screen.key_line_on = !screen.key_line_on;
    refresh_key_line();
}

void beep() { dos_direct_output(0x07); }
