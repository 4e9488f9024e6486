// The terminal the program draws on and reads: its modes as found, raw and
// keypad-transmit mode while the program has it, and the one way it is
// given back on every end (normal, error, signal or crash) and on a stop.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <string>

namespace terminal_modes {

// The terminal, with its modes as found; found null: its modes cannot be
// read, so they are never changed.
void own_terminal(int fd, const termios* found);
// The bytes that switch keypad-transmit mode on and off (terminfo smkx,
// rmkx); sent with raw mode.
void set_keypad_sequences(const std::string& on, const std::string& off);
// The program's process group is the terminal's foreground, or the terminal
// is not the controlling terminal.
bool in_foreground();

// What was queued on the terminal before raw mode: that many bytes, read
// with the input translation of these input flags (ICRNL turned a typed CR
// into LF).
struct TypedAhead {
    size_t bytes = 0;
    tcflag_t input_flags = 0;
};
// Puts the terminal in raw mode (no echo, no line editing, no signal keys,
// no flow control; output processing kept) and keypad-transmit mode. False
// when not in the foreground, or when the modes cannot be set.
bool enter_raw(TypedAhead& typed_ahead);
inline bool enter_raw() {
    TypedAhead ignored;
    return enter_raw(ignored);
}
bool raw_active();
// Something was drawn, so the end must send the restore sequence.
void note_drawn();
// The bytes that give the terminal its own attributes and cursor back. The
// first `leave` of them move the cursor off the program's screen: sent only
// while the program is in the foreground (a shell that took the terminal
// first has put its own cursor where it wants it).
void set_restore_sequence(const std::string& bytes, size_t leave = 0);

// Gives the terminal back: its modes as found, then keypad-transmit off and
// the restore sequence, as far as the terminal takes them before
// deadline_ms (monotonic_ms()); without one, a fraction of a second from
// now. Idempotent and async-signal-safe; a no-op without a terminal.
// Returns 0, or the errno with which setting the modes back failed (every
// later call returns it too).
int give_back();
int give_back(long long deadline_ms);

}  // namespace terminal_modes
