// Signals while the program runs, and the end by a signal: the held output
// written out (output_buffer) and the terminal given back (terminal_modes).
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

class InputReader;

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
// A run without a terminal starts with Break's handler alone, its ending
// signals held back (blocked: one call, not one a signal) while it cannot
// wait; install(false) then lets what came meanwhile through to the
// handlers, before the program's first wait, or let_through() at its end,
// after the held output went out, to their default action (an ignored one
// stays ignored).
void hold_back();
void let_through();
int wake_fd();
// The next event that arrived, if any.
bool next_event(Event& event);
// An event is waiting (so a poll that was interrupted had a reason).
bool event_waiting();
// How many times the program was continued after a stop.
unsigned long continued_count();

// Stops the job with stop_signal (SIGTTOU, SIGTTIN) until it is continued in
// the foreground of the terminal (terminal_modes). False when it is not
// stopped (an orphaned job, or the signal ignored or blocked): the terminal
// cannot become the program's.
bool wait_for_foreground(int stop_signal);

// Writes out the held standard output (output_buffer): 0, or the errno that
// stopped it. An ending signal that arrives during the write ends the
// process once the write has returned.
int write_held_output();

// Redirected standard input whose unused bytes an end by a signal gives
// back (once it no longer changes: InputReader::changing), before the
// terminal and the held output.
void give_back_at_end(InputReader* input);

// Gives back unused input, writes out the held output, gives the terminal
// back and ends the process by the signal (its default action), as a
// handler does.
[[noreturn]] void end_by_signal(int signal_number);

}  // namespace terminal_signals
