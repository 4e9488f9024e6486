// Signals while the program runs, the terminal it owns, and the one way the
// terminal is given back on every end: normal, error, signal or crash.
//
//   SIGINT     Break: reported as an event (the host turns it into the
//              Ctrl-Break key or a 03h input byte)
//   SIGTSTP    give back, stop; on continuing, an event
//   SIGCONT    an event: in the foreground (fg) the terminal is taken again
//              and redrawn (also after SIGSTOP, which cannot be caught); in
//              the background (bg) it is given back and left alone
//   SIGWINCH   an event: redraw
//   every signal whose default action ends the process (SIGTERM, SIGHUP,
//   SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
//   SIGXFSZ, SIGIO, SIGPWR, SIGSTKFLT, the real-time ones; with a terminal
//   also SIGPIPE and the crash signals SIGSEGV, SIGBUS, SIGFPE, SIGILL,
//   SIGABRT, SIGTRAP, SIGSYS):
//              write out the held standard output (not on SIGPIPE: it is
//              gone), give the terminal back, then end by that same signal
//              (the shell sees 128 + its number). One of these but the
//              crash signals found ignored at start stays ignored.
//
// Events go through a self-pipe, so a poll(2) on wake_fd() wakes for them.
//
// Job control: the terminal is drawn on and taken only in the foreground.
// A program that needs it from the background stops its job with SIGTTOU
// (to draw) or SIGTTIN (to read), as the system stops a background job that
// touches its terminal, and goes on once the shell has made it the
// foreground (fg). A terminal that is not the controlling terminal (none,
// after setsid) has no job control: the program always has it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <string>

namespace terminal_signals {

enum class Event {
    Break,      // SIGINT
    Continued,  // SIGCONT: after a stop
    Resized,    // SIGWINCH
};

// Installs the handlers and the self-pipe (once; later calls do nothing).
// Without a terminal there is no stop, continue or resize to follow, and
// the crash signals keep their default action (and the sanitizers' reports).
void install(bool terminal);
int wake_fd();
// The next event that arrived, if any.
bool next_event(Event& event);
// An event is waiting (so a poll that was interrupted had a reason).
bool event_waiting();
// How many times the program was continued after a stop.
unsigned long continued_count();

// The terminal the program draws on and reads, with its modes as found;
// found null: its modes cannot be read, so they are never changed.
void own_terminal(int fd, const termios* found);
inline void own_terminal(int fd, const termios& found) { own_terminal(fd, &found); }
// The bytes that switch keypad-transmit mode on and off (terminfo smkx,
// rmkx); sent with raw mode.
void set_keypad_sequences(const std::string& on, const std::string& off);
// The program's process group is the terminal's foreground, or the terminal
// is not the controlling terminal.
bool in_foreground();
// Stops the job with stop_signal (SIGTTOU, SIGTTIN) until it is continued in
// the foreground. False when it is not stopped (an orphaned job, or the
// signal ignored or blocked): the terminal cannot become the program's.
bool wait_for_foreground(int stop_signal);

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

// Gives the terminal back: its modes as found, keypad-transmit off, then
// the restore sequence. Idempotent and async-signal-safe; a no-op without a
// terminal. Returns 0, or the errno with which setting the modes back
// failed (every later call returns it too).
int give_back();

// Standard output, held until written out, so that an end by a signal can
// write it out too. Holds what fits of the bytes and returns how many.
size_t hold_output(const char* bytes, size_t count);
size_t held_output();
// Writes out what is held: 0, or the errno that stopped it (what was held
// is then dropped).
int write_held_output();

// Writes out the held output, gives the terminal back and ends the process
// by the signal (its default action), as a handler does.
[[noreturn]] void end_by_signal(int signal_number);

}  // namespace terminal_signals
