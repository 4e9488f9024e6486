#include "console/keyboard.h"

#include "console/bios_data.h"
#include "console/keyboard_internal.h"
#include "console/text_screen.h"
#include "runtime/dos_services.h"
#include "runtime/process.h"

namespace {

using Kind = EditKey::Kind;

constexpr uint8_t code(EditCode c) { return static_cast<uint8_t>(c); }

struct KeyboardState {
    bool enhanced = false;  // INT 16h functions 10h/11h in place of 00h/01h
    bool key_kept = false;  // found by entry_key_waiting, not yet read
    EditKey kept = {};
};
KeyboardState keyboard = {};

// Control characters 01h-1Fh, typed or read from redirected input.
struct ControlEntry {
    Kind kind;
    uint8_t code;
};
// clang-format off
constexpr ControlEntry control_table[32] = {
    // kind           code                           byte  key
    {Kind::Refused,     0x00},                         // 00h   (never looked up)
    {Kind::Character,   0x01},                         // 01h   Ctrl-A
    {Kind::EditingCode, code(EditCode::WordLeft)},     // 02h   Ctrl-B: word left
    {Kind::EditingCode, code(EditCode::Break)},        // 03h   Ctrl-C: Break
    {Kind::Character,   0x04},                         // 04h   Ctrl-D
    {Kind::EditingCode, code(EditCode::EraseToEnd)},   // 05h   Ctrl-E: erase to the end
    {Kind::EditingCode, code(EditCode::WordRight)},    // 06h   Ctrl-F: word right
    {Kind::EditingCode, code(EditCode::CtrlG)},        // 07h   Ctrl-G
    {Kind::EditingCode, code(EditCode::Backspace)},    // 08h   Backspace, Ctrl-H
    {Kind::EditingCode, code(EditCode::Tab)},          // 09h   Tab, Ctrl-I
    {Kind::EditingCode, code(EditCode::LineFeed)},     // 0Ah   Ctrl-J
    {Kind::EditingCode, code(EditCode::Home)},         // 0Bh   Ctrl-K: home
    {Kind::EditingCode, code(EditCode::CtrlHome)},     // 0Ch   Ctrl-L
    {Kind::EditingCode, code(EditCode::Enter)},        // 0Dh   Enter, Ctrl-M
    {Kind::EditingCode, code(EditCode::End)},          // 0Eh   Ctrl-N: end
    {Kind::Character,   0x0F},                         // 0Fh   Ctrl-O
    {Kind::Character,   0x10},                         // 10h   Ctrl-P
    {Kind::Character,   0x11},                         // 11h   Ctrl-Q
    {Kind::EditingCode, code(EditCode::Insert)},       // 12h   Ctrl-R: insert mode
    {Kind::Character,   0x13},                         // 13h   Ctrl-S
    {Kind::EditingCode, code(EditCode::KeyLine)},      // 14h   Ctrl-T: function-key line
    {Kind::EditingCode, code(EditCode::EraseEntry)},   // 15h   Ctrl-U: erase the entry
    {Kind::Character,   0x16},                         // 16h   Ctrl-V
    {Kind::Character,   0x17},                         // 17h   Ctrl-W
    {Kind::Character,   0x18},                         // 18h   Ctrl-X
    {Kind::Character,   0x19},                         // 19h   Ctrl-Y
    {Kind::Character,   0x1A},                         // 1Ah   Ctrl-Z
    {Kind::EditingCode, code(EditCode::EraseEntry)},   // 1Bh   Esc: erase the entry
    {Kind::EditingCode, code(EditCode::Right)},        // 1Ch   Ctrl-\: right
    {Kind::EditingCode, code(EditCode::Left)},         // 1Dh   Ctrl-]: left
    {Kind::EditingCode, code(EditCode::Up)},           // 1Eh   Ctrl-^
    {Kind::EditingCode, code(EditCode::Down)},         // 1Fh   Ctrl-_
};

// Extended keys (character code 00h, or E0h/F0h from an enhanced keyboard)
// by scan code. A scan code in no row is discarded.
struct ScanEntry {
    uint8_t first, last;
    Kind kind;
    uint8_t code;  // editing code; the scan code itself for the other kinds
};
constexpr ScanEntry scan_table[] = {
    // first last  kind           code                           keys
    {0x54, 0x71, Kind::Refused,     0x00},                         // F1-F10 with Shift, Ctrl or Alt
    {0x3B, 0x44, Kind::FunctionKey, 0x00},                         // F1-F10
    {0x85, 0x86, Kind::FunctionKey, 0x00},                         // F11, F12
    {0x87, 0x8C, Kind::FunctionKey, 0x00},                         // F11, F12 with Shift, Ctrl or Alt
    {0x10, 0x19, Kind::FunctionKey, 0x00},                         // Alt-Q ... Alt-P
    {0x1E, 0x26, Kind::FunctionKey, 0x00},                         // Alt-A ... Alt-L
    {0x2C, 0x32, Kind::FunctionKey, 0x00},                         // Alt-Z ... Alt-M
    {0x73, 0x73, Kind::EditingCode, code(EditCode::WordLeft)},     // Ctrl-Left: word left
    {0x75, 0x75, Kind::EditingCode, code(EditCode::EraseToEnd)},   // Ctrl-End: erase to the end
    {0x74, 0x74, Kind::EditingCode, code(EditCode::WordRight)},    // Ctrl-Right: word right
    {0x47, 0x47, Kind::EditingCode, code(EditCode::Home)},         // Home
    {0x77, 0x77, Kind::EditingCode, code(EditCode::CtrlHome)},     // Ctrl-Home
    {0x4F, 0x4F, Kind::EditingCode, code(EditCode::End)},          // End
    {0x52, 0x52, Kind::EditingCode, code(EditCode::Insert)},       // Ins
    {0x76, 0x76, Kind::EditingCode, code(EditCode::CtrlPgDn)},     // Ctrl-PgDn
    {0x4D, 0x4D, Kind::EditingCode, code(EditCode::Right)},        // Right
    {0x4B, 0x4B, Kind::EditingCode, code(EditCode::Left)},         // Left
    {0x48, 0x48, Kind::EditingCode, code(EditCode::Up)},           // Up
    {0x50, 0x50, Kind::EditingCode, code(EditCode::Down)},         // Down
    {0x53, 0x53, Kind::EditingCode, code(EditCode::Delete)},       // Del
    {0x03, 0x03, Kind::Refused,     0x00},                         // Ctrl-2
    {0x0F, 0x0F, Kind::Refused,     0x00},                         // Shift-Tab
    {0x49, 0x49, Kind::Refused,     0x00},                         // PgUp
    {0x51, 0x51, Kind::Refused,     0x00},                         // PgDn
    {0x72, 0x72, Kind::Refused,     0x00},                         // Ctrl-PrtSc
    {0x78, 0x83, Kind::Refused,     0x00},                         // Alt-1 ... Alt-=
    {0x84, 0x84, Kind::Refused,     0x00},                         // Ctrl-PgUp
};
// clang-format on

EditKey control_key(uint8_t byte) { return {control_table[byte].kind, control_table[byte].code}; }

KeyTranslation extended_key(uint8_t scan) {
    for (const ScanEntry& row : scan_table) {
        if (scan < row.first || scan > row.last) continue;
        return {false, {row.kind, row.kind == Kind::EditingCode ? row.code : scan}};
    }
    return {true, {}};
}

// INT 16h, with the enhanced keyboard's functions when start-up found one.
Registers keyboard_call(uint8_t function) {
    Registers regs;
    regs.set_ah(keyboard.enhanced ? static_cast<uint8_t>(function + 0x10) : function);
    machine().interrupt(0x16, regs);
    return regs;
}

bool bios_key_waiting() { return !keyboard_call(0x01).zero; }
uint16_t bios_read_key() { return keyboard_call(0x00).ax; }

EditKey read_redirected_key() {
    uint8_t byte = 0;
    if (dos_read(0, &byte, 1) == 0) return {Kind::EndOfInput, 0};
    return translate_input_byte(byte);
}

}  // namespace

KeyTranslation translate_bios_key(uint16_t ax, bool enhanced_keyboard) {
    uint8_t ch = static_cast<uint8_t>(ax & 0xFF);
    uint8_t scan = static_cast<uint8_t>(ax >> 8);
    if (ax == 0x0000) return {false, EditKey::editing(EditCode::Break)};  // Ctrl-Break
    if (ch == 0x00 || (enhanced_keyboard && (ch == 0xE0 || ch == 0xF0))) return extended_key(scan);
    if (ch == 0xFD) return {true, {}};
    if (ch >= 0x01 && ch <= 0x1F) return {false, control_key(ch)};
    return {false, {Kind::Character, ch}};  // 80h, FEh and FFh among them
}

EditKey translate_input_byte(uint8_t byte) {
    if (byte == 0x00) return {Kind::Character, 0xFE};
    if (byte <= 0x1F) return control_key(byte);
    if (byte == 0xFE) return {Kind::Refused, 0xFE};
    return {Kind::Character, byte};
}

bool is_plain_function_key(uint8_t scan_code) {
    return (scan_code >= 0x3B && scan_code <= 0x44) || scan_code == 0x85 || scan_code == 0x86;
}

bool entry_key_waiting() {
    if (keyboard.key_kept) return true;
    while (bios_key_waiting()) {
        KeyTranslation t = translate_bios_key(bios_read_key(), keyboard.enhanced);
        if (t.discarded) continue;
        keyboard.kept = t.key;
        keyboard.key_kept = true;
        return true;
    }
    return false;
}

EditKey read_key() {
    if (console_redirection().input_redirected) return read_redirected_key();
    if (keyboard.key_kept) {
        keyboard.key_kept = false;
        return keyboard.kept;
    }
    for (;;) {
        while (!bios_key_waiting()) {
        }
        KeyTranslation t = translate_bios_key(bios_read_key(), keyboard.enhanced);
        if (!t.discarded) return t.key;
    }
}

bool entry_key_kept() { return keyboard.key_kept; }

void start_keyboard(uint8_t machine_model) {
    if (machine_model <= 0xFC || machine_model == 0xFE)
        keyboard.enhanced =
            (machine().read_byte(bios_data::at(bios_data::keyboard_flags)) & bios_data::enhanced_keyboard) != 0;
}

void set_enhanced_keyboard_in_use(bool enhanced) { keyboard.enhanced = enhanced; }

void reset_keyboard() { keyboard = {}; }
