// Signals while the program owns a terminal, and the one way the terminal
// is given back on every end: normal, error, signal or crash.
//
//   SIGINT                   Break: reported as an event (the host turns it
//                            into the Ctrl-Break key or a 03h input byte)
//   SIGTERM, SIGHUP, SIGQUIT give back, end at once with status 128 + signal
//   SIGTSTP                  give back, stop; on continuing, an event
//   SIGCONT                  an event: take the terminal again and redraw
//                            (also after SIGSTOP, which cannot be caught)
//   SIGWINCH                 an event: redraw
//   SIGSEGV, SIGBUS, SIGFPE, give back, then die of the signal as if no
//   SIGILL, SIGABRT, SIGPIPE handler had been there (a closed pipe on
//                            standard output ends the program as it ends
//                            any Unix program)
//
// Events go through a self-pipe, so a poll(2) on wake_fd() wakes for them.
#pragma once

#include <termios.h>

#include <string>

namespace terminal_signals {

enum class Event {
    Break,      // SIGINT
    Continued,  // SIGCONT: after a stop
    Resized,    // SIGWINCH
};

// Installs the handlers and the self-pipe (once; later calls do nothing).
// Without a terminal only Break is caught: there is nothing to give back,
// so every other signal keeps its default action.
void install(bool terminal);
int wake_fd();
// The next event that arrived, if any.
bool next_event(Event& event);
// An event may be waiting (next_event has one to give).
bool event_posted();

// The terminal the program draws on and reads, with its modes as found.
void own_terminal(int fd, const termios& found);
// Puts the terminal in raw mode (no echo, no line editing, no signal
// keys, no flow control; output processing kept). False when the program
// is not in the terminal's foreground, where it must not change modes.
bool enter_raw();
bool raw_active();
// Something was drawn, so the end must send the restore sequence.
void note_drawn();
// The bytes that give the terminal its own attributes and cursor back.
void set_restore_sequence(const std::string& bytes);

// Gives the terminal back: its modes as found, then the restore sequence.
// Idempotent and async-signal-safe; a no-op without a terminal.
void give_back();

}  // namespace terminal_signals
