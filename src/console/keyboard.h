// The keys of line entry: the keyboard BIOS (INT 16h) or redirected
// standard input, translated into what the line editor acts on.
#pragma once

#include <cstdint>

// The editor's key codes: what the keyboard's translation gives for an
// editing key and what the line editor acts on. The values are those of the
// control character that types the same key (Ctrl-H for Backspace, ...).
enum class EditCode : uint8_t {
    WordLeft = 0x02,    // Ctrl-Left, Ctrl-B
    Break = 0x03,       // Ctrl-C, Ctrl-Break
    EraseToEnd = 0x05,  // Ctrl-End, Ctrl-E
    WordRight = 0x06,   // Ctrl-Right, Ctrl-F
    CtrlG = 0x07,
    Backspace = 0x08,   // Backspace, Ctrl-H
    Tab = 0x09,         // Tab, Ctrl-I
    LineFeed = 0x0A,    // Ctrl-J
    Home = 0x0B,        // Home, Ctrl-K
    CtrlHome = 0x0C,    // Ctrl-Home, Ctrl-L
    Enter = 0x0D,       // Enter, Ctrl-M
    End = 0x0E,         // End, Ctrl-N
    Insert = 0x12,      // Ins, Ctrl-R
    KeyLine = 0x14,     // Ctrl-T
    EraseEntry = 0x15,  // Esc, Ctrl-U
    CtrlPgDn = 0x1A,
    Right = 0x1C,       // Right, Ctrl-backslash
    Left = 0x1D,        // Left, Ctrl-]
    Up = 0x1E,          // Up, Ctrl-^
    Down = 0x1F,        // Down, Ctrl-_
    Delete = 0x7F,      // Del
};

struct EditKey {
    enum class Kind {
        Character,    // a byte to enter into the line
        EditingCode,  // one of the editor's key codes: code is an EditCode
        FunctionKey,  // F1-F12, F11/F12 with a shift key, Alt with a letter; code = scan code
        Refused,      // a key that has no use here
        EndOfInput,   // redirected standard input has run out
    };
    Kind kind = Kind::Refused;
    uint8_t code = 0;
    friend bool operator==(const EditKey&, const EditKey&) = default;

    static constexpr EditKey editing(EditCode c) { return {Kind::EditingCode, static_cast<uint8_t>(c)}; }
    EditCode editing_code() const { return static_cast<EditCode>(code); }
};

// F1 to F10, F11 and F12 without a shift key: taken without a sound.
bool is_plain_function_key(uint8_t scan_code);

// Keyboard only: whether a key is waiting, without waiting for one. A key
// found is taken out of the BIOS buffer at once and kept for the next
// read_key; keys that translate to nothing are dropped on the way.
bool entry_key_waiting();
// A key found by entry_key_waiting is there for the next read_key.
bool entry_key_kept();

// Waits for one key (or reads one byte of redirected input) and translates it.
EditKey read_key();

// Start-up's look at the keyboard, with the machine's BIOS model byte: on
// models FCh and below and on FEh, bit 4 of the BIOS byte 0040h:0096h tells
// an enhanced keyboard, whose BIOS functions 10h and 11h are then used in
// place of 00h and 01h.
void start_keyboard(uint8_t machine_model);

// Forgets everything (the keyboard kind, a kept key), as a fresh load of
// the program does.
void reset_keyboard();
