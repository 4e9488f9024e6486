#include "console/line_editor.h"

#include <algorithm>
#include <cstring>

#include "console/keyboard.h"
#include "console/line_editor_internal.h"
#include "console/text_screen.h"
#include "runtime/run_time_errors.h"

namespace {

struct EditorState {
    EditLine line = {};
    bool finished = false;  // Enter has been taken
    KeyWaitProbe probe = nullptr;
};
EditorState editor = {};

EditLine& line() { return editor.line; }

// With both standard streams redirected the editor works blind: its writes
// go nowhere and it neither moves nor shows the screen cursor.
bool working_blind() {
    ConsoleRedirection r = console_redirection();
    return r.input_redirected && r.output_redirected;
}

bool is_word_char(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// --- the screen side ---------------------------------------------------------

// One cell left; from column 1 to the last column of the row above.
void step_left() {
    if (working_blind()) return;
    CursorPosition at = screen_state().cursor;
    if (at.column > 1) {
        --at.column;  // from the pending-wrap column to the last one
    } else if (at.row > 1) {
        --at.row;
        at.column = screen_state().width;
    }
    set_cursor(at);
}

void step_left(int times) {
    for (int i = 0; i < times; ++i) step_left();
}

// A full row waits to wrap: show the character under the cursor at the
// start of the next row and stand on it, so the cursor is where the next
// character of the entry goes.
void apply_pending_wrap() {
    if (working_blind() || screen_state().cursor.column <= screen_state().width) return;
    const EditLine& l = line();
    write_glyph(l.cursor < l.length ? l.text[l.cursor] : ' ');
    step_left();
}

// Brings the screen in line with the text after a change that started at
// index `start`; the cursor was at `old_cursor` and the length `old_length`.
void redraw_from(uint16_t start, uint16_t old_cursor, uint16_t old_length) {
    const EditLine& l = line();
    // 1. Back from the old cursor to where the change starts.
    if (start < old_cursor) step_left(old_cursor - start);
    // 2. The text from there on.
    for (uint16_t i = start; i < l.length; ++i) write_glyph(l.text[i]);
    // 3. Blank what the text no longer covers.
    if (old_length > l.length) {
        int blanks = old_length - l.length;
        for (int i = 0; i < blanks; ++i) write_glyph(' ');
        step_left(blanks);
    }
    // 4. Back to the cursor.
    int back = l.length - l.cursor;
    step_left(back);
    if (back == 0) apply_pending_wrap();
}

// --- the text side -----------------------------------------------------------

void terminate_text() { line().text[line().length] = 0; }

void delete_at(uint16_t index) {
    EditLine& l = line();
    std::memmove(&l.text[index], &l.text[index + 1], static_cast<size_t>(l.length - index - 1));
    --l.length;
    terminate_text();
}

// Places the pending group at the cursor, or refuses all of it with one
// beep when it would take the line past the limit.
void place_pending() {
    EditLine& l = line();
    uint16_t n = l.pending_count;
    if (n == 0) return;
    l.pending_count = 0;
    uint16_t old_cursor = l.cursor;
    uint16_t old_length = l.length;
    if (l.insert_mode) {
        if (l.length + n > entry_limit_chars) {
            beep();
            return;
        }
        std::memmove(&l.text[l.cursor + n], &l.text[l.cursor], static_cast<size_t>(l.length - l.cursor));
        l.length = static_cast<uint16_t>(l.length + n);
    } else {
        int past_end = n - (l.length - l.cursor);
        if (past_end > 0 && l.length + past_end > entry_limit_chars) {
            beep();
            return;
        }
        l.length = std::max<uint16_t>(l.length, static_cast<uint16_t>(l.cursor + n));
    }
    std::memcpy(&l.text[l.cursor], l.pending, n);
    terminate_text();
    l.cursor = static_cast<uint16_t>(l.cursor + n);
    redraw_from(old_cursor, old_cursor, old_length);
}

void add_pending(uint8_t c) {
    EditLine& l = line();
    if (l.pending_count == pending_group_chars) place_pending();
    l.pending[l.pending_count++] = c;
}

// The cursor to the end of the entry, rewriting the tail on the way.
void move_to_end() {
    EditLine& l = line();
    uint16_t old_cursor = l.cursor;
    l.cursor = l.length;
    redraw_from(old_cursor, old_cursor, l.length);
}

// --- one function per editing code -------------------------------------------

void finish_line() {
    const EditLine& l = line();
    set_edit_flags(true, false);
    if (console_redirection().output_redirected) {
        // The entry once, as typed, to standard output. write_char and not
        // write_glyph: a byte FFh goes out once.
        for (uint16_t i = 0; i < l.length; ++i) write_char(l.text[i]);
    } else {
        move_to_end();
    }
    set_edit_flags(false, false);
    editor.finished = true;
}

// The tail is rewritten while the editor's routing still holds, so it goes
// where the echo went (never into redirected output) and FFh stays one
// cell; only then does editing end, and start-up ends the program with
// "*Break*".
void break_off() {
    move_to_end();
    set_edit_flags(false, false);
    throw BreakRequest{};
}

void backspace() {
    EditLine& l = line();
    uint16_t old_cursor = l.cursor;
    uint16_t old_length = l.length;
    if (l.cursor > 0) {
        --l.cursor;
    } else if (l.length == 0) {
        return;
    }
    delete_at(l.cursor);
    redraw_from(l.cursor, old_cursor, old_length);
}

void delete_char() {
    EditLine& l = line();
    if (l.cursor >= l.length) return;
    uint16_t old_length = l.length;
    delete_at(l.cursor);
    redraw_from(l.cursor, l.cursor, old_length);
}

// Blanks to the next multiple of 8 counted from the start of the entry.
void tab() {
    EditLine& l = line();
    int blanks = 8 - l.cursor % 8;
    for (int i = 0; i < blanks; ++i) l.pending[i] = ' ';
    l.pending_count = static_cast<uint8_t>(blanks);
    place_pending();
}

void erase_entry() {
    EditLine& l = line();
    uint16_t old_cursor = l.cursor;
    uint16_t old_length = l.length;
    l.length = 0;
    l.cursor = 0;
    terminate_text();
    redraw_from(0, old_cursor, old_length);
}

void erase_to_end() {
    EditLine& l = line();
    uint16_t old_length = l.length;
    l.length = l.cursor;
    terminate_text();
    redraw_from(l.cursor, l.cursor, old_length);
}

void home() {
    EditLine& l = line();
    uint16_t old_cursor = l.cursor;
    l.cursor = 0;
    redraw_from(old_cursor, old_cursor, l.length);
}


void left() {
    EditLine& l = line();
    if (l.cursor == 0) return;
    step_left();
    --l.cursor;
}

void right() {
    EditLine& l = line();
    if (l.cursor < l.length) {
        write_glyph(l.text[l.cursor]);
        ++l.cursor;
        apply_pending_wrap();
    } else {
        add_pending(' ');  // at the end Right types a blank
    }
}

void word_left() {
    EditLine& l = line();
    while (l.cursor > 0 && !is_word_char(l.text[l.cursor - 1])) left();
    while (l.cursor > 0 && is_word_char(l.text[l.cursor - 1])) left();
}

void word_right() {
    EditLine& l = line();
    while (l.cursor < l.length && is_word_char(l.text[l.cursor])) right();
    while (l.cursor < l.length && !is_word_char(l.text[l.cursor])) right();
}

void nothing() {}
void key_line() { toggle_key_line(); }
void no_function() { beep(); }

enum class InsertRule { TurnsOff, Keeps, Toggles };

struct EditAction {
    EditCode code;
    InsertRule insert;
    void (*act)();
};
// clang-format off
constexpr EditAction edit_actions[] = {
    // code                insert mode           action          keys
    {EditCode::Enter,       InsertRule::TurnsOff, finish_line},   // Enter, Ctrl-M
    {EditCode::Backspace,   InsertRule::Keeps,    backspace},     // Backspace, Ctrl-H
    {EditCode::Delete,      InsertRule::Keeps,    delete_char},   // Del
    {EditCode::Tab,         InsertRule::Keeps,    tab},           // Tab, Ctrl-I
    {EditCode::EraseEntry,  InsertRule::TurnsOff, erase_entry},   // Esc, Ctrl-U
    {EditCode::EraseToEnd,  InsertRule::TurnsOff, erase_to_end},  // Ctrl-E, Ctrl-End
    {EditCode::Home,        InsertRule::TurnsOff, home},          // Home, Ctrl-K
    {EditCode::End,         InsertRule::TurnsOff, move_to_end},   // End, Ctrl-N
    {EditCode::Left,        InsertRule::TurnsOff, left},          // Left, Ctrl-]
    {EditCode::Right,       InsertRule::TurnsOff, right},         // Right, Ctrl-backslash
    {EditCode::WordLeft,    InsertRule::TurnsOff, word_left},     // Ctrl-Left, Ctrl-B
    {EditCode::WordRight,   InsertRule::TurnsOff, word_right},    // Ctrl-Right, Ctrl-F
    {EditCode::Insert,      InsertRule::Toggles,  nothing},       // Ins, Ctrl-R
    {EditCode::KeyLine,     InsertRule::Keeps,    key_line},      // Ctrl-T
    {EditCode::LineFeed,    InsertRule::TurnsOff, nothing},       // Ctrl-J
    {EditCode::Break,       InsertRule::TurnsOff, break_off},     // Ctrl-C, Ctrl-Break
    {EditCode::CtrlG,       InsertRule::Keeps,    no_function},   // Ctrl-G
    {EditCode::CtrlHome,    InsertRule::Keeps,    no_function},   // Ctrl-L, Ctrl-Home
    {EditCode::CtrlPgDn,    InsertRule::Keeps,    no_function},   // Ctrl-PgDn
    {EditCode::Up,          InsertRule::Keeps,    no_function},   // Up, Ctrl-^
    {EditCode::Down,        InsertRule::Keeps,    no_function},   // Down, Ctrl-_
};
// clang-format on

void run_editing_code(EditCode code) {
    place_pending();
    const EditAction* action = nullptr;
    for (const EditAction& a : edit_actions) {
        if (a.code != code) continue;
        action = &a;  // each code has one row; Enter's comes first
        break;
    }
    if (action == nullptr) {
        beep();
        return;
    }
    if (action->insert == InsertRule::TurnsOff) line().insert_mode = false;
    if (action->insert == InsertRule::Toggles) line().insert_mode = !line().insert_mode;
    action->act();
}

// Redirected input has run out: the partial line is shown whole (routed as
// for Break) and the program ends with "Input past end of file".
void input_ran_out() {
    place_pending();
    move_to_end();
    set_edit_flags(false, false);
    raise_error(error_code::input_past_end);
}

void act_on(EditKey key) {
    switch (key.kind) {
    case EditKey::Kind::Character:
        add_pending(key.code);
        break;
    case EditKey::Kind::FunctionKey:
        place_pending();
        if (!is_plain_function_key(key.code)) beep();
        break;
    case EditKey::Kind::Refused:
        place_pending();
        beep();
        break;
    case EditKey::Kind::EditingCode:
        run_editing_code(key.editing_code());
        break;
    case EditKey::Kind::EndOfInput:
        input_ran_out();
        break;
    }
}

}  // namespace

EditLine read_entry_line() {
    editor.line = {};
    editor.finished = false;
    set_edit_flags(true, true);
    apply_pending_wrap();
    bool blind = working_blind();
    if (!blind) hide_cursor();
    bool from_keyboard = !console_redirection().input_redirected;
    while (!editor.finished) {
        // Typed-ahead characters are gathered into one group; it is placed
        // as soon as no key is waiting, so keys typed at normal speed show
        // at once.
        if (from_keyboard && !entry_key_waiting()) place_pending();
        bool shown = !blind && !entry_key_kept();
        if (shown) show_cursor(line().insert_mode ? CursorLook::Insert : CursorLook::Normal);
        if (editor.probe != nullptr) editor.probe(line());
        EditKey key = read_key();
        if (shown) hide_cursor();
        act_on(key);
    }
    return editor.line;
}

void set_key_wait_probe(KeyWaitProbe probe) { editor.probe = probe; }

void reset_line_editor() { editor = {}; }
