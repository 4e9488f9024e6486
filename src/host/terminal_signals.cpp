#include "host/terminal_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace terminal_signals {
namespace {

constexpr size_t restore_room = 256;
constexpr size_t keypad_room = 32;
constexpr size_t output_room = 8192;

// A sequence a handler may write: plain bytes and a length.
struct Sequence {
    std::array<char, keypad_room> bytes{};
    size_t length = 0;
};

// Read by signal handlers: only plain data and sig_atomic_t flags.
struct SignalState {
    bool installed = false;
    int wake_read = -1, wake_write = -1;
    int tty = -1;
    termios found{};
    bool have_found = false;
    volatile sig_atomic_t raw = 0;     // the terminal is in raw mode now
    volatile sig_atomic_t keypad = 0;  // keypad-transmit mode was switched on
    volatile sig_atomic_t drawn = 0;   // the restore sequence is owed
    volatile sig_atomic_t restore_error = 0;  // errno of a failed setting back of the modes
    Sequence keypad_on, keypad_off;
    // Two buffers so a handler never sees one half written.
    std::array<std::array<char, restore_room>, 2> restore{};
    std::array<size_t, 2> restore_length{};
    std::array<size_t, 2> restore_leave{};  // of which the move off the screen
    volatile sig_atomic_t restore_current = 0;
    // Set by a handler that posted an event: the pipe is read only then, so
    // a program that reads its input byte by byte makes no extra call.
    volatile sig_atomic_t posted = 0;
    volatile sig_atomic_t continued = 0;
    // Standard output held: bytes [written, length) are still to go out.
    // The main flow appends (bytes first, then the length) and writes out;
    // an ending handler writes out what is left.
    std::array<char, output_room> output{};
    volatile sig_atomic_t output_length = 0, output_written = 0;
    // The main flow is inside a write of the held output: how much of it
    // arrives is known only when the write returns, so an ending signal
    // then waits for it (end_deferred) rather than write bytes twice.
    volatile sig_atomic_t writing = 0;
    volatile sig_atomic_t end_deferred = 0;
    sigset_t ending_set{};  // every signal with a handler that ends the process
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

// The ending signals, the real-time ones included (their default action
// ends the process too).
std::vector<int> every_ending_signal() {
    std::vector<int> all(std::begin(ending_signals), std::end(ending_signals));
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) all.push_back(s);
    return all;
}

void post(Event event) {
    if (state.wake_write < 0) return;
    char byte = static_cast<char>(event);
    (void)!write(state.wake_write, &byte, 1);  // a full pipe drops it: events coalesce
    state.posted = 1;
}

// Waits until fd takes output again (a non-blocking descriptor that was
// full); false when it never will.
bool wait_writable(int fd) {
    for (int tries = 0; tries < 100; ++tries) {
        pollfd p{fd, POLLOUT, 0};
        int ready = poll(&p, 1, -1);
        if (ready > 0) return (p.revents & (POLLERR | POLLNVAL)) == 0;
        if (ready < 0 && errno != EINTR) return false;
    }
    return false;
}

void write_all(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN && wait_writable(fd)) continue;
        if (n <= 0) return;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
}

void write_sequence(const Sequence& sequence) { write_all(state.tty, sequence.bytes.data(), sequence.length); }

void set_sequence(Sequence& into, const std::string& bytes) {
    into.length = bytes.size() <= keypad_room ? bytes.size() : 0;  // one cut short would do harm
    memcpy(into.bytes.data(), bytes.data(), into.length);
}

// From a handler: the held output that has not gone out yet.
void write_rest_of_output() {
    for (int tries = 0; tries < 1000; ++tries) {
        int from = state.output_written, to = state.output_length;
        if (from >= to) return;
        ssize_t n = write(1, state.output.data() + from, static_cast<size_t>(to - from));
        if (n > 0) {
            state.output_written = from + static_cast<int>(n);
        } else if (n < 0 && errno == EAGAIN) {
            if (!wait_writable(1)) return;
        } else if (!(n < 0 && errno == EINTR)) {
            return;
        }
    }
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
    if (signal_number != SIGPIPE && state.writing && !state.end_deferred) {
        // Ended by the main flow once its write returns (the handler was
        // installed without SA_RESTART, so a write blocked on a full pipe
        // returns too).
        state.end_deferred = signal_number;
        return;
    }
    end_by_signal(signal_number);
}

void set_handler(int signal_number, void (*handler)(int), int flags, const sigset_t* mask = nullptr);

void on_stop(int) {
    int saved_errno = errno;
    give_back();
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

// A descriptor the program keeps, moved above the standard ones.
int above_standard(int fd) {
    if (fd < 0 || fd > 2) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

}  // namespace

void install(bool terminal) {
    if (state.installed) return;
    state.installed = true;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        state.wake_read = above_standard(fds[0]);
        state.wake_write = above_standard(fds[1]);
    }
    set_handler(SIGINT, on_break, SA_RESTART);
    const std::vector<int> ending = every_ending_signal();
    sigset_t& mask = state.ending_set;
    sigemptyset(&mask);
    for (int s : ending) sigaddset(&mask, s);
    for (int s : crash_signals) sigaddset(&mask, s);
    sigaddset(&mask, SIGPIPE);
    for (int s : ending) set_ending_handler(s, mask);
    if (!terminal) return;
    set_handler(SIGCONT, on_continue, SA_RESTART);
    set_handler(SIGWINCH, on_resize, SA_RESTART);
    set_handler(SIGTSTP, on_stop, SA_RESTART);
    // A closed pipe on standard output ends the program as it ends any Unix
    // program, after the terminal is given back.
    set_ending_handler(SIGPIPE, mask);
    for (int s : crash_signals) set_handler(s, end_by_signal, SA_RESETHAND, &mask);
}

int wake_fd() { return state.wake_read; }

bool next_event(Event& event) {
    if (state.wake_read < 0 || !state.posted) return false;
    // Cleared before the read: an event posted after it sets it again.
    state.posted = 0;
    char byte = 0;
    ssize_t n = read(state.wake_read, &byte, 1);
    if (n != 1) return false;
    state.posted = 1;  // there may be more
    event = static_cast<Event>(byte);
    return true;
}

bool event_waiting() { return state.posted != 0; }

unsigned long continued_count() { return static_cast<unsigned long>(state.continued); }

void own_terminal(int fd, const termios* found) {
    state.tty = fd;
    state.have_found = found != nullptr;
    if (found != nullptr) state.found = *found;
}

void set_keypad_sequences(const std::string& on, const std::string& off) {
    set_sequence(state.keypad_on, on);
    set_sequence(state.keypad_off, off);
}

bool in_foreground() {
    if (state.tty < 0) return false;
    pid_t group = tcgetpgrp(state.tty);
    if (group < 0) return errno == ENOTTY;  // not the controlling terminal
    return group == getpgrp();
}

bool wait_for_foreground(int stop_signal) {
    while (!in_foreground()) {
        sig_atomic_t before = state.continued;
        // The whole job stops, as the system stops it; the shell reports it
        // stopped. The SIGCONT handler has run by the time kill returns.
        kill(0, stop_signal);
        if (state.continued == before) return false;
    }
    return true;
}

bool enter_raw(TypedAhead& typed_ahead) {
    if (!state.have_found || !in_foreground()) return false;
    // The modes the queued bytes came in with: those the shell left while
    // the program was stopped, or those found at start.
    termios before{};
    if (tcgetattr(state.tty, &before) != 0) before = state.found;
    termios raw = state.found;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR | ISTRIP));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    int result = -1;
    for (int tries = 0; tries < 10 && result != 0; ++tries) {
        result = tcsetattr(state.tty, TCSANOW, &raw);
        if (result != 0 && errno != EINTR) break;
    }
    if (result != 0) return false;
    state.raw = 1;
    if (state.keypad_on.length > 0) {
        write_sequence(state.keypad_on);
        state.keypad = 1;
    }
    // Leaving line mode makes every byte of a line not yet ended readable;
    // counted after the switch, so none is missed.
    int queued = 0;
    if (ioctl(state.tty, FIONREAD, &queued) != 0 || queued < 0) queued = 0;
    typed_ahead.bytes = static_cast<size_t>(queued);
    typed_ahead.input_flags = before.c_iflag;
    return true;
}

bool raw_active() { return state.raw != 0; }

void note_drawn() { state.drawn = 1; }

void set_restore_sequence(const std::string& bytes, size_t leave) {
    int next = 1 - state.restore_current;
    size_t length = bytes.size() < restore_room ? bytes.size() : restore_room;
    memcpy(state.restore[static_cast<size_t>(next)].data(), bytes.data(), length);
    state.restore_length[static_cast<size_t>(next)] = length;
    state.restore_leave[static_cast<size_t>(next)] = leave < length ? leave : length;
    state.restore_current = next;
}

int give_back() {
    if (state.tty < 0) return state.restore_error;
    // Also from the background: when Ctrl-Z stops the whole job, the shell
    // may take the terminal before this runs. With SIGTTOU blocked the
    // modes are set (and the bytes written, even under stty tostop) rather
    // than the program being stopped.
    sigset_t ttou{}, before{};
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &before);
    if (state.keypad) {
        state.keypad = 0;
        write_sequence(state.keypad_off);
    }
    if (state.raw) {
        state.raw = 0;
        int result = -1;
        for (int tries = 0; tries < 10 && result != 0; ++tries) {
            result = tcsetattr(state.tty, TCSANOW, &state.found);
            if (result != 0 && errno != EINTR) break;
        }
        if (result != 0 && state.restore_error == 0) state.restore_error = errno;
    }
    if (state.drawn) {
        state.drawn = 0;
        auto current = static_cast<size_t>(state.restore_current);
        size_t from = in_foreground() ? 0 : state.restore_leave[current];
        write_all(state.tty, state.restore[current].data() + from, state.restore_length[current] - from);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return state.restore_error;
}

size_t hold_output(const char* bytes, size_t count) {
    auto length = static_cast<size_t>(state.output_length);
    size_t n = count < output_room - length ? count : output_room - length;
    memcpy(state.output.data() + length, bytes, n);
    state.output_length = static_cast<sig_atomic_t>(length + n);
    return n;
}

size_t held_output() { return static_cast<size_t>(state.output_length - state.output_written); }

int write_held_output() {
    int error = 0;
    while (state.output_written < state.output_length) {
        int from = state.output_written;
        state.writing = 1;
        ssize_t n = write(1, state.output.data() + from, static_cast<size_t>(state.output_length - from));
        int write_error = errno;
        if (n > 0) state.output_written = from + static_cast<int>(n);
        state.writing = 0;
        if (state.end_deferred) end_by_signal(state.end_deferred);
        if (n > 0) continue;
        if (n < 0 && write_error == EINTR) continue;
        if (n < 0 && write_error == EAGAIN) {
            if (wait_writable(1)) continue;
            write_error = errno;
        }
        error = n == 0 ? EIO : write_error;
        break;
    }
    // The length first: a handler in between sees nothing left to write.
    state.output_length = 0;
    state.output_written = 0;
    return error;
}

void end_by_signal(int signal_number) {
    // No other ending signal interrupts this one.
    sigprocmask(SIG_BLOCK, &state.ending_set, nullptr);
    if (signal_number != SIGPIPE) write_rest_of_output();
    int error = give_back();
    if (error != 0 && error != EIO) {  // EIO: the terminal is gone, nothing to give back to
        static const char message[] = "dmsconv: the terminal's modes could not be set back\n";
        write_all(2, message, sizeof message - 1);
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
