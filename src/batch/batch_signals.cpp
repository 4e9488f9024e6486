#include "batch/batch_signals.h"

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "io/clock.h"
#include "io/descriptors.h"

namespace batch_signals {
namespace {

constexpr int ending_signals[] = {SIGTERM, SIGINT, SIGHUP};
// How long the end waits for the output's reader to take the rows read.
constexpr long long end_ms = 500;
// The tick that ends a wait once the run is ending; and the most a pipe
// takes at once, whole or not at all (PIPE_BUF).
constexpr long tick_us = 5000;
constexpr size_t atomic_bytes = 4096;

// Read by the handler: only plain data and sig_atomic_t flags.
struct EndState {
    bool installed = false;
    volatile sig_atomic_t signal_number = 0;
    long long deadline_ms = 0;  // set by the reading thread when it first sees the end
};
EndState state = {};

void on_tick(int) {}

void on_end(int signal_number) {
    int saved_errno = errno;
    if (state.signal_number == 0) {
        state.signal_number = signal_number;
        struct sigaction tick {};
        tick.sa_handler = on_tick;  // no SA_RESTART: a wait returns EINTR
        sigemptyset(&tick.sa_mask);
        sigaction(SIGALRM, &tick, nullptr);
        itimerval every{{0, tick_us}, {0, tick_us}};
        setitimer(ITIMER_REAL, &every, nullptr);
    }
    errno = saved_errno;
}

sigset_t held_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : ending_signals) sigaddset(&set, s);
    sigaddset(&set, SIGALRM);
    return set;
}

long long deadline_ms() {
    if (state.deadline_ms == 0) state.deadline_ms = monotonic_ms() + end_ms;
    return state.deadline_ms;
}

// The end's writes: pieces that end at a line end and fit what a pipe takes
// at once, each written whole before the deadline or not at all.
int write_lines_until(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        size_t piece = count < atomic_bytes ? count : atomic_bytes;
        if (piece < count) {
            // The last line end within it (a line longer than a piece goes
            // in pieces).
            for (size_t end = piece; end > 0; --end) {
                if (bytes[end - 1] == '\n') {
                    piece = end;
                    break;
                }
            }
        }
        size_t written = write_until(fd, bytes, piece, deadline_ms());
        if (written < piece) return 0;  // the deadline: the rest is dropped
        bytes += piece;
        count -= piece;
    }
    return 0;
}

}  // namespace

void install() {
    if (state.installed) return;
    state.installed = true;
    for (int s : ending_signals) {
        struct sigaction action {}, found {};
        action.sa_handler = on_end;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: a read or a write that waits returns
        if (sigaction(s, &action, &found) == 0 && found.sa_handler == SIG_IGN) sigaction(s, &found, nullptr);
    }
}

HeldFromWorkers::HeldFromWorkers() {
    sigset_t held = held_set();
    pthread_sigmask(SIG_BLOCK, &held, &saved_);
}

HeldFromWorkers::~HeldFromWorkers() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

int ending() { return state.signal_number; }

int write_rows(int fd, const char* bytes, size_t count) {
    for (int failures = 0; count > 0;) {
        if (ending() != 0) return write_lines_until(fd, bytes, count);
        ssize_t n = write_step(fd, bytes, count, failures);
        if (n < 0) return errno;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return 0;
}

void end_by_signal() {
    int signal_number = state.signal_number;
    itimerval stopped{};
    setitimer(ITIMER_REAL, &stopped, nullptr);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal_number, &default_action, nullptr);
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, signal_number);
    raise(signal_number);
    pthread_sigmask(SIG_UNBLOCK, &just, nullptr);  // ends the process here
    _exit(128 + signal_number);
}

}  // namespace batch_signals
