// Turns the bytes a terminal sends for key presses into the key codes the
// PC keyboard BIOS gives with an enhanced keyboard (INT 16h function 10h:
// AH the scan code, AL the character code).
//
// Every control sequence is read whole by its grammar (Esc [ or Esc O,
// parameter bytes 30h-3Fh, intermediate bytes 20h-2Fh, a final byte
// 40h-7Eh) and only then given a meaning: first by the forms the xterm
// family, tmux and the Linux console share (cursor and editing keys,
// function keys, the keypad in its application mode, Shift/Alt/Ctrl/Meta
// in xterm's modifier parameter, Esc [ code ; modifiers u), then by the
// key strings of the terminal's terminfo entry. A sequence that is no key
// (a mouse report, a paste marker, one that is malformed or too long) is
// dropped whole, and the keys after it keep their meaning. Esc in front of
// a key is Alt. UTF-8 text becomes code page 437.
//
// A lone Esc is told from the start of a sequence by a short wait:
// pending_ms() says how long to wait for more bytes, and expire() takes
// what is held as it stands once the wait is over.
//
// A typed character that code page 437 does not have gives no key: the
// host rings the bell instead, so nothing reaches the program (not even
// an exit prompt's "any key"). A character beyond ASCII that it has comes
// with scan code 0, as the PC gives a character typed as Alt and keypad
// digits; for E0h and F0h that reads as an extended key on the enhanced
// keyboard, as it does on the PC. Keys and combinations the PC keyboard
// does not have (mouse reports, Ctrl-1) give nothing and no bell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/keys/decoded_key.h"

// A terminal's answer to a question the program asked.
struct TerminalReply {
    enum class Kind : uint8_t {
        Mode,        // DECRPM: mode's value (1 set, 2 reset, 3 always set, 4 always reset, 0 unknown)
        Setting,     // DECRQSS: the setting's text (e.g. "4 q"); empty when the terminal did not know it
        Attributes,  // DA: the device attributes
    };
    Kind kind = Kind::Attributes;
    uint32_t mode = 0, value = 0;
    std::string setting;
};

// What the decoder is dropping as it comes, being too long to keep.
enum class KeySkip : uint8_t {
    None,
    Sequence,  // a control sequence: up to its final byte
    String,    // a control string: up to its terminator
};

struct TerminalKeyStrings;
struct Terminfo;

class KeyDecoder {
public:
    using Clock = long long (*)();  // milliseconds

    // termtype: the terminal's terminfo name (TERM); an unknown name or an
    // empty one has the shared forms only. clock: the time the Esc wait is
    // measured by (the program's clock, monotonic_ms, unless a test sets
    // its own).
    explicit KeyDecoder(const std::string& termtype, Clock clock = nullptr);
    // With the key strings of the terminal's entry as the host read it.
    explicit KeyDecoder(const Terminfo& terminal, Clock clock = nullptr);
    ~KeyDecoder();
    KeyDecoder(const KeyDecoder&) = delete;
    KeyDecoder& operator=(const KeyDecoder&) = delete;

    void push(const uint8_t* bytes, size_t count);
    // Milliseconds to wait for the rest of a held sequence start; -1 when
    // nothing is held.
    int pending_ms();
    // Once the wait is over, what is held counts as typed: a lone Esc is
    // Esc, an unfinished sequence is no key. Before that it does nothing.
    void expire();
    // The next decoded key, if any.
    bool next(DecodedKey& key);

    // The next reply of the terminal read among the keys, if any: replies
    // are never keys, whenever they arrive.
    bool next_reply(TerminalReply& reply);

    // The terminal's entry has xterm's 8-bit Meta mode (1034) as smm/rmm.
    bool xterm_meta_mode() const;

    // A locale whose characters are single bytes: upper holds the code
    // point of each byte 80h-FFh (0: none; it must outlive the decoder).
    // nullptr (the default): UTF-8.
    void set_character_set(const std::array<char32_t, 0x80>* upper);

    // A terminal that sends LF for keypad Enter (and for Ctrl-J alike): LF
    // is keypad Enter. Elsewhere it is Ctrl-J.
    void set_line_feed_is_keypad_enter(bool on) { line_feed_is_keypad_enter_ = on; }

private:
    static constexpr long hold_ms = 50;
    static constexpr long reply_hold_ms = 1000;
    KeyDecoder(std::shared_ptr<const TerminalKeyStrings> strings, Clock clock);
    void decode(bool expired);
    size_t skip(std::string_view rest);
    bool terminals_own() const;
    long long now_ms() const;

    std::shared_ptr<const TerminalKeyStrings> strings_;
    Clock clock_;
    std::string held_;         // bytes of a key not complete yet
    KeySkip skipping_ = KeySkip::None;  // inside something too long to keep: dropped up to its end
    const std::array<char32_t, 0x80>* upper_ = nullptr;
    bool line_feed_is_keypad_enter_ = false;
    long long held_since_ms_ = 0;
    std::vector<DecodedKey> decoded_;  // from decoded_[taken_] on: not taken yet
    size_t taken_ = 0;
    std::vector<TerminalReply> replies_;
    size_t replies_taken_ = 0;
};
