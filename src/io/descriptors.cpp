#include "io/descriptors.h"

#include <fcntl.h>
#include <poll.h>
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

size_t write_until(int fd, const char* bytes, size_t count, long long deadline_ms) {
    int flags = fcntl(fd, F_GETFL);
    bool made_non_blocking = flags >= 0 && (flags & O_NONBLOCK) == 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
    size_t done = 0;
    for (long pause_ms = 2; done < count; pause_ms *= 2) {
        long long left_ms = deadline_ms - monotonic_ms();
        if (left_ms <= 0) break;
        ssize_t n = write(fd, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            pause_ms = 1;
            continue;
        }
        if (n < 0 && !may_pass(errno)) break;
        // Full: wait for room until the deadline. Then, or when the
        // descriptor said it had room and refused again, a pause that
        // doubles, so a write refused without end does not spin.
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, static_cast<int>(left_ms)) > 0 && (p.revents & POLLNVAL) != 0) break;
        left_ms = deadline_ms - monotonic_ms();
        long wait_ms = pause_ms < left_ms ? pause_ms : static_cast<long>(left_ms > 0 ? left_ms : 0);
        timespec pause{wait_ms / 1000, (wait_ms % 1000) * 1000000L};
        nanosleep(&pause, nullptr);
    }
    if (made_non_blocking) fcntl(fd, F_SETFL, flags);
    return done;
}
