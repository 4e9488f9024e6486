#include "host/terminal/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "host/streams/input_reader.h"
#include "host/streams/output_buffer.h"
#include "host/terminal/terminal_modes.h"
#include "io/clock.h"
#include "io/descriptors.h"

namespace terminal_signals {
namespace {

// Read by signal handlers: only plain data and sig_atomic_t flags.
struct SignalState {
    bool installed = false;
    bool break_handled = false;  // SIGINT's handler is in place
    bool holding_back = false;   // the ending signals are blocked until install or let_through
    sigset_t found_mask{};       // the signal mask found at start, given back then
    int wake_read = -1, wake_write = -1;
    // Set by a handler that posted an event: the pipe is read only then, so
    // a program that reads its input byte by byte makes no extra call.
    volatile sig_atomic_t posted = 0;
    // Events posted before the pipe was made, by kind.
    volatile sig_atomic_t unpiped[3] = {0, 0, 0};
    volatile sig_atomic_t continued = 0;
    sigset_t ending_set{};  // every signal with a handler that ends the process
    InputReader* input = nullptr;  // redirected standard input, given back at the end
};
SignalState state = {};

// clang-format off
// The signals whose default action ends the process, by what the handler
// does first.
//   ending:  asynchronous; the held output goes out, the terminal is given back
//   crash:   a fault of the program itself; likewise, and the signal's core dump
constexpr int ending_signals[] = {
    SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
    SIGXCPU, SIGXFSZ, SIGIO, SIGPWR, SIGSTKFLT,
};
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// clang-format on

// How long an end by a signal waits for readers: for the terminal to take
// its restore sequence, then for standard output to take the held output,
// then for standard error to take a message.
constexpr long long terminal_ms = 250, output_ms = 250, message_ms = 100;

// The ending signals, the real-time ones included (their default action
// ends the process too).
sigset_t every_ending_signal() {
    sigset_t all;
    sigemptyset(&all);
    for (int s : ending_signals) sigaddset(&all, s);
    for (int s = SIGRTMIN, last = SIGRTMAX; s <= last; ++s) sigaddset(&all, s);
    return all;
}

void post(Event event) {
    if (state.wake_write < 0) {
        state.unpiped[static_cast<int>(event)] = 1;  // no wait to wake yet
    } else {
        char byte = static_cast<char>(event);
        (void)!write(state.wake_write, &byte, 1);  // a full pipe drops it: events coalesce
    }
    state.posted = 1;
}

void on_break(int) {
    int saved_errno = errno;
    post(Event::Break);
    errno = saved_errno;
}

void on_continue(int) {
    int saved_errno = errno;
    state.continued = state.continued + 1;
    post(Event::Continued);
    errno = saved_errno;
}

void on_resize(int) {
    int saved_errno = errno;
    post(Event::Resized);
    errno = saved_errno;
}

void on_end(int signal_number) {
    if (signal_number != SIGPIPE && output_buffer::writing() && output_buffer::deferred_end() == 0) {
        // Ended by the main flow once its write returns (the handler was
        // installed without SA_RESTART, so a write blocked on a full pipe
        // returns too).
        output_buffer::defer_end(signal_number);
        return;
    }
    if (state.input != nullptr && state.input->changing()) {
        // Ended by the main flow once the reader's change is done (it never
        // waits meanwhile).
        state.input->defer_end(signal_number);
        return;
    }
    end_by_signal(signal_number);
}

void set_handler(int signal_number, void (*handler)(int), int flags, const sigset_t* mask = nullptr);

void on_stop(int) {
    int saved_errno = errno;
    terminal_modes::give_back();
    signal(SIGTSTP, SIG_DFL);
    sigset_t stop{};
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);  // stops here until SIGCONT
    set_handler(SIGTSTP, on_stop, SA_RESTART);
    errno = saved_errno;
}

void set_handler(int signal_number, void (*handler)(int), int flags, const sigset_t* mask) {
    struct sigaction action {};
    action.sa_handler = handler;
    if (mask != nullptr) {
        action.sa_mask = *mask;
    } else {
        sigemptyset(&action.sa_mask);
    }
    action.sa_flags = flags;
    sigaction(signal_number, &action, nullptr);
}

// Installs the handler unless the signal was found ignored (then it does
// not end the process: nothing to do), in one call for the common case.
void set_ending_handler(int signal_number, const sigset_t& mask) {
    struct sigaction action {}, found {};
    action.sa_handler = on_end;
    action.sa_mask = mask;
    if (sigaction(signal_number, &action, &found) == 0 && found.sa_handler == SIG_IGN)
        sigaction(signal_number, &found, nullptr);
}

}  // namespace

void hold_back() {
    if (state.installed || state.holding_back) return;
    set_handler(SIGINT, on_break, SA_RESTART);
    state.break_handled = true;
    state.ending_set = every_ending_signal();
    state.holding_back = sigprocmask(SIG_BLOCK, &state.ending_set, &state.found_mask) == 0;
}

void install(bool terminal) {
    if (state.installed) return;
    state.installed = true;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        state.wake_read = above_standard(fds[0]);
        state.wake_write = above_standard(fds[1]);
    }
    if (!state.break_handled) set_handler(SIGINT, on_break, SA_RESTART);
    state.break_handled = true;
    sigset_t& mask = state.ending_set;
    mask = every_ending_signal();
    for (int s : crash_signals) sigaddset(&mask, s);
    sigaddset(&mask, SIGPIPE);
    for (int s : ending_signals) set_ending_handler(s, mask);
    for (int s = SIGRTMIN, last = SIGRTMAX; s <= last; ++s) set_ending_handler(s, mask);
    if (terminal) {
        set_handler(SIGCONT, on_continue, SA_RESTART);
        set_handler(SIGWINCH, on_resize, SA_RESTART);
        set_handler(SIGTSTP, on_stop, SA_RESTART);
        // A closed pipe on standard output ends the program as it ends any
        // Unix program, after the terminal is given back.
        set_ending_handler(SIGPIPE, mask);
        for (int s : crash_signals) set_handler(s, end_by_signal, SA_RESETHAND, &mask);
    }
    // What was held back reaches its handler now.
    let_through();
}

void let_through() {
    if (!state.holding_back) return;
    state.holding_back = false;
    sigprocmask(SIG_SETMASK, &state.found_mask, nullptr);
}

int wake_fd() { return state.wake_read; }

bool next_event(Event& event) {
    if (!state.posted) return false;
    // Cleared before the read: an event posted after it sets it again.
    state.posted = 0;
    for (int kind = 0; kind < 3; ++kind) {
        if (!state.unpiped[kind]) continue;
        state.unpiped[kind] = 0;
        state.posted = 1;  // there may be more
        event = static_cast<Event>(kind);
        return true;
    }
    if (state.wake_read < 0) return false;
    char byte = 0;
    ssize_t n = read(state.wake_read, &byte, 1);
    if (n != 1) return false;
    state.posted = 1;  // there may be more
    event = static_cast<Event>(byte);
    return true;
}

bool event_waiting() { return state.posted != 0; }

unsigned long continued_count() { return static_cast<unsigned long>(state.continued); }

bool wait_for_foreground(int stop_signal) {
    while (!terminal_modes::in_foreground()) {
        sig_atomic_t before = state.continued;
        // The whole job stops, as the system stops it; the shell reports it
        // stopped. The SIGCONT handler has run by the time kill returns.
        kill(0, stop_signal);
        if (state.continued == before) return false;
    }
    return true;
}

int write_held_output() {
    int error = output_buffer::write_out();
    if (int signal_number = output_buffer::deferred_end(); signal_number != 0) end_by_signal(signal_number);
    return error;
}

void give_back_at_end(InputReader* input) { state.input = input; }

void end_by_signal(int signal_number) {
    // No other ending signal interrupts this one.
    sigprocmask(SIG_BLOCK, &state.ending_set, nullptr);
    // The next reader of the input starts right after the last byte the
    // program took, as after any other end. Bounded: a seek, or reads of
    // bytes known to be there (retried a few times at most).
    if (state.input != nullptr) (void)state.input->give_back();
    // Bounded: whatever the readers do, the process ends well within a
    // second, the terminal's modes set back first of all. (The held output
    // goes to a file or pipe, never to the terminal, so the order of the
    // two writes does not matter to either reader.)
    const long long start_ms = monotonic_ms();
    int error = terminal_modes::give_back(start_ms + terminal_ms);
    if (signal_number != SIGPIPE) output_buffer::write_rest(start_ms + terminal_ms + output_ms);
    if (error != 0 && error != EIO) {  // EIO: the terminal is gone, nothing to give back to
        static const char message[] = "dmsconv: the terminal's modes could not be set back\n";
        write_until(2, message, sizeof message - 1, monotonic_ms() + message_ms);
    }
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal_number, &default_action, nullptr);
    raise(signal_number);  // pending while blocked
    sigset_t just{};
    sigemptyset(&just);
    sigaddset(&just, signal_number);
    sigprocmask(SIG_UNBLOCK, &just, nullptr);  // ends the process here
    _exit(128 + signal_number);
}

}  // namespace terminal_signals
