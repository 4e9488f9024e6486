#include "host/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace terminal_signals {
namespace {

constexpr size_t restore_room = 256;

// Read by signal handlers: only plain data and sig_atomic_t flags.
struct SignalState {
    bool installed = false;
    int wake_read = -1, wake_write = -1;
    int tty = -1;
    termios found{};
    bool have_found = false;
    volatile sig_atomic_t raw = 0;    // the terminal is in raw mode now
    volatile sig_atomic_t drawn = 0;  // the restore sequence is owed
    // Two buffers so a handler never sees one half written.
    std::array<std::array<char, restore_room>, 2> restore{};
    std::array<size_t, 2> restore_length{};
    volatile sig_atomic_t restore_current = 0;
    // Set by a handler that posted an event: the pipe is read only then, so
    // a program that reads its input byte by byte makes no extra call.
    volatile sig_atomic_t posted = 0;
};
SignalState state = {};

void post(Event event) {
    if (state.wake_write < 0) return;
    char byte = static_cast<char>(event);
    (void)!write(state.wake_write, &byte, 1);  // a full pipe drops it: events coalesce
    state.posted = 1;
}

bool in_foreground() { return state.tty >= 0 && tcgetpgrp(state.tty) == getpgrp(); }

void write_all(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
}

void on_break(int) {
    int saved_errno = errno;
    post(Event::Break);
    errno = saved_errno;
}

void on_continue(int) {
    int saved_errno = errno;
    post(Event::Continued);
    errno = saved_errno;
}

void on_resize(int) {
    int saved_errno = errno;
    post(Event::Resized);
    errno = saved_errno;
}

void on_end(int signal_number) {
    give_back();
    _exit(128 + signal_number);
}

void on_crash(int signal_number) {
    // The handler was reset to the default on entry (SA_RESETHAND): the
    // raised signal, delivered when this returns, ends the process as the
    // signal does, with its core dump.
    give_back();
    raise(signal_number);
}

void set_handler(int signal_number, void (*handler)(int), int flags);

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

void set_handler(int signal_number, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal_number, &action, nullptr);
}

}  // namespace

void install(bool terminal) {
    if (state.installed) return;
    state.installed = true;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        state.wake_read = fds[0];
        state.wake_write = fds[1];
    }
    set_handler(SIGINT, on_break, SA_RESTART);
    if (!terminal) return;
    set_handler(SIGCONT, on_continue, SA_RESTART);
    set_handler(SIGWINCH, on_resize, SA_RESTART);
    set_handler(SIGTSTP, on_stop, SA_RESTART);
    for (int s : {SIGTERM, SIGHUP, SIGQUIT}) set_handler(s, on_end, 0);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGPIPE}) set_handler(s, on_crash, SA_RESETHAND);
}

int wake_fd() { return state.wake_read; }

bool event_posted() { return state.wake_read >= 0 && state.posted; }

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

void own_terminal(int fd, const termios& found) {
    state.tty = fd;
    state.found = found;
    state.have_found = true;
}

bool enter_raw() {
    if (!state.have_found || !in_foreground()) return false;
    termios raw = state.found;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR | ISTRIP));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(state.tty, TCSANOW, &raw) != 0) return false;
    state.raw = 1;
    return true;
}

bool raw_active() { return state.raw != 0; }

void note_drawn() { state.drawn = 1; }

void set_restore_sequence(const std::string& bytes) {
    int next = 1 - state.restore_current;
    size_t length = bytes.size() < restore_room ? bytes.size() : restore_room;
    memcpy(state.restore[static_cast<size_t>(next)].data(), bytes.data(), length);
    state.restore_length[static_cast<size_t>(next)] = length;
    state.restore_current = next;
}

void give_back() {
    if (state.tty < 0) return;
    // Also from the background: when Ctrl-Z stops the whole job, the shell
    // may take the terminal before this runs. With SIGTTOU blocked the
    // modes are set (and the bytes written, even under stty tostop) rather
    // than the program being stopped.
    sigset_t ttou{}, before{};
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &before);
    if (state.raw) {
        tcsetattr(state.tty, TCSANOW, &state.found);
        state.raw = 0;
    }
    if (state.drawn) {
        state.drawn = 0;
        auto current = static_cast<size_t>(state.restore_current);
        write_all(state.tty, state.restore[current].data(), state.restore_length[current]);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace terminal_signals
