#include "io/descriptors.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "io/clock.h"

namespace {

constexpr int failures_allowed = 10;

// Failures that may pass: a signal, a full descriptor, a device's driver
// failing for a while.
bool may_pass(int error) { return error == EINTR || error == EAGAIN || error == EIO; }

}  // namespace

int above_standard(int fd) {
    if (fd < 0 || fd > 2) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

bool pause_before_retry(int& failures_in_row) {
    if (++failures_in_row >= failures_allowed) return false;
    int shift = failures_in_row < 8 ? failures_in_row : 8;
    timespec pause{0, (1L << shift) * 1000000L};
    nanosleep(&pause, nullptr);
    return true;
}

ssize_t write_step(int fd, const char* bytes, size_t count, int& failures_in_row) {
    ssize_t n = write(fd, bytes, count);
    if (n > 0) {
        failures_in_row = 0;
        return n;
    }
    int error = n == 0 ? EIO : errno;
    if (error == EAGAIN) {
        // Non-blocking and full: wait for room.
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, -1) > 0 && (p.revents & POLLNVAL) != 0) error = EBADF;
    }
    // A write that failed moved no byte, so the same bytes go again.
    if (may_pass(error) && pause_before_retry(failures_in_row)) return 0;
    errno = error;
    return -1;
}

int write_whole(int fd, const char* bytes, size_t count) {
    for (int failures = 0; count > 0;) {
        ssize_t n = write_step(fd, bytes, count, failures);
        if (n < 0) return errno;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return 0;
}

namespace {

// A write the end's timer interrupts returns what it moved, or EINTR.
void interrupt_write(int) {}

itimerval timer_of(long long first_ms, long long then_ms) {
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(first_ms / 1000);
    timer.it_value.tv_usec = static_cast<suseconds_t>(first_ms % 1000 * 1000);
    timer.it_interval.tv_sec = static_cast<time_t>(then_ms / 1000);
    timer.it_interval.tv_usec = static_cast<suseconds_t>(then_ms % 1000 * 1000);
    return timer;
}

}  // namespace

size_t write_until(int fd, const char* bytes, size_t count, long long deadline_ms) {
    if (count == 0 || deadline_ms <= monotonic_ms()) return 0;
    // The bound never touches the descriptor's flags: its open file
    // description is often shared (a pipe with other writers, the shell's
    // terminal), and O_NONBLOCK set there would make their writes fail
    // meanwhile, and stay for good if a SIGKILL came in between. A timer
    // interrupts a write that waits instead: SIGALRM, to a handler of its
    // own that does nothing (no SA_RESTART), let through meanwhile, at the
    // deadline and every few milliseconds after it, so that a tick that
    // comes just before a write starts is followed by one that ends it.
    // What the program had for SIGALRM (its action, its place in the mask,
    // the timer) is put back after: the timer is stopped first, so that
    // every tick has been taken by the handler here.
    constexpr long long tick_ms = 5;
    struct sigaction quiet {}, saved_action {};
    quiet.sa_handler = interrupt_write;
    sigemptyset(&quiet.sa_mask);
    quiet.sa_flags = 0;
    sigaction(SIGALRM, &quiet, &saved_action);
    itimerval saved_timer{};
    const itimerval armed = timer_of(deadline_ms - monotonic_ms(), tick_ms);
    setitimer(ITIMER_REAL, &armed, &saved_timer);
    sigset_t alarm_only{}, saved_mask{};
    sigemptyset(&alarm_only);
    sigaddset(&alarm_only, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &alarm_only, &saved_mask);

    size_t done = 0;
    for (long pause_ms = 2; done < count;) {
        long long left_ms = deadline_ms - monotonic_ms();
        if (left_ms <= 0) break;
        ssize_t n = write(fd, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            pause_ms = 2;
            continue;
        }
        if (n < 0 && !may_pass(errno)) break;
        // Refused for now: interrupted (by the timer once the deadline is
        // past, which ends the loop; before it, by another signal), full and
        // non-blocking by its owner's choice (EAGAIN), or a device failing
        // for a while (EIO). A wait for room, then a pause that doubles, so
        // a write refused without end does not spin.
        left_ms = deadline_ms - monotonic_ms();
        if (left_ms <= 0) break;
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, static_cast<int>(left_ms)) > 0 && (p.revents & POLLNVAL) != 0) break;
        timespec pause{0, pause_ms * 1000000L};
        nanosleep(&pause, nullptr);
        if (pause_ms < 128) pause_ms *= 2;
    }

    const itimerval stopped{};
    setitimer(ITIMER_REAL, &stopped, nullptr);
    sigprocmask(SIG_SETMASK, &saved_mask, nullptr);
    sigaction(SIGALRM, &saved_action, nullptr);
    setitimer(ITIMER_REAL, &saved_timer, nullptr);
    return done;
}
