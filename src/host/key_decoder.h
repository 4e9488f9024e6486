// Turns the bytes a terminal sends for key presses into the key codes the
// PC keyboard BIOS gives with an enhanced keyboard (INT 16h function 10h:
// AH the scan code, AL the character code).
//
// The terminal's sequences (xterm, tmux and Linux console forms; CSI and
// SS3; Shift, Ctrl and Alt modifiers; UTF-8 text) are parsed by libtickit,
// fed the bytes by push() without owning any file descriptor. A lone Esc is
// told from the start of a sequence by a short wait: pending_ms() says how
// long to wait for more bytes, and expire() takes what is held as it stands.
//
// A typed character that code page 437 does not have gives no key at all:
// the host rings the bell instead, so nothing reaches the program (not even
// an exit prompt's "any key"). A character beyond ASCII that it has comes
// with scan code 0, as the PC gives a character typed as Alt and keypad
// digits; for E0h and F0h that reads as an extended key on the enhanced
// keyboard, as it does on the PC. Keys and combinations the PC keyboard
// does not have (mouse reports, Ctrl-1) give nothing and no bell.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

struct TickitTerm;

struct DecodedKey {
    enum class Kind {
        Key,      // code is a BIOS key code
        Refused,  // a character with no code page 437 byte: ring the bell
    };
    Kind kind = Kind::Key;
    uint16_t code = 0;
};

// How a terminal family numbers its modified function keys in terminfo.
enum class FunctionKeyNumbering {
    Xterm,         // F13-F24 Shift, F25-F36 Ctrl, F37-F48 Ctrl-Shift, F49-F60 Alt, F61- Alt-Shift
    LinuxConsole,  // F11-F20 are Shift-F1 to Shift-F10 (Shift-F1/F2 read as F11/F12)
};

class KeyDecoder {
public:
    // termtype: the terminal's terminfo name (TERM); unknown names and an
    // empty one are read as xterm.
    explicit KeyDecoder(const std::string& termtype);
    ~KeyDecoder();
    KeyDecoder(const KeyDecoder&) = delete;
    KeyDecoder& operator=(const KeyDecoder&) = delete;

    void push(const uint8_t* bytes, size_t count);
    // Milliseconds to wait for the rest of a held sequence start; -1 when
    // nothing is held.
    int pending_ms();
    // The wait is over: what is held counts as typed (a lone Esc is Esc).
    void expire();
    // The next decoded key, if any.
    bool next(DecodedKey& key);

    // What the decoder makes of one key as libtickit names it (the name
    // without its modifier prefixes, and the modifier bits): used by push()
    // and by the keycodes tool.
    static bool translate_key(const std::string& name, int modifiers, FunctionKeyNumbering numbering,
                              uint16_t& code);

    // Where libtickit's key events land.
    struct Sink {
        FunctionKeyNumbering numbering = FunctionKeyNumbering::Xterm;
        std::deque<DecodedKey> decoded;
    };

private:
    static constexpr long hold_ms = 50;  // as long as libtickit waits after a lone Esc
    int held_ms_left() const;

    TickitTerm* term_ = nullptr;
    std::string held_;  // bytes kept back for the next read
    std::chrono::steady_clock::time_point held_since_;
    Sink sink_;
};
