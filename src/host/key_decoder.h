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

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct DecodedKey {
    enum class Kind {
        Key,      // code is a BIOS key code
        Refused,  // a character with no code page 437 byte: ring the bell
    };
    Kind kind = Kind::Key;
    uint16_t code = 0;
};

struct TerminalKeyStrings;
struct Terminfo;

class KeyDecoder {
public:
    using Clock = std::chrono::steady_clock::time_point (*)();

    // termtype: the terminal's terminfo name (TERM); an unknown name or an
    // empty one has the shared forms only. clock: the time the Esc wait is
    // measured by (the steady clock unless a test sets its own).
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

    // xterm's 8-bit Meta (Alt-A arriving as a Latin-1 character) can be
    // switched to Esc in front of the key where the terminal's entry has
    // xterm's meta-mode strings. The host sends meta_query() (empty: do not
    // ask) once; when the answer says 8-bit Meta is on, eight_bit_meta_found()
    // is true once, and the host sends meta_escaped() and gives the terminal
    // meta_eight_bit() back at the end. A terminal that does not answer
    // keeps its mode.
    const std::string& meta_query() const;
    bool eight_bit_meta_found();
    static const std::string& meta_escaped();
    static const std::string& meta_eight_bit();

private:
    static constexpr long hold_ms = 50;
    KeyDecoder(std::shared_ptr<const TerminalKeyStrings> strings, Clock clock);
    void decode(bool expired);
    std::chrono::steady_clock::time_point now() const;

    std::shared_ptr<const TerminalKeyStrings> strings_;
    Clock clock_;
    std::string held_;         // bytes of a key not complete yet
    bool skipping_ = false;    // inside a sequence too long to keep: drop up to its final byte
    bool eight_bit_meta_ = false;  // the terminal said Meta sets the eighth bit
    std::chrono::steady_clock::time_point held_since_;
    std::vector<DecodedKey> decoded_;  // from decoded_[taken_] on: not taken yet
    size_t taken_ = 0;
};
