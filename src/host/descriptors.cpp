/*
 * Keeps descriptors clear of 0 to 2 and writes whole buffers, with write_all calling wait_writable
 * when a descriptor is full.
 */
#include "host/descriptors.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

int above_standard(int fd) {
    if (fd < 0 || fd > 2) return fd;
    // Gives the lowest free number from 3 up, or -1 on failure; fd is closed either way.
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

bool wait_writable(int fd) {
    for (int tries = 0; tries < 100; ++tries) {
        pollfd p{fd, POLLOUT, 0};
        int ready = poll(&p, 1, -1);
        if (ready > 0) return (p.revents & (POLLERR | POLLNVAL)) == 0;
        // Only a signal leads to another round; the hundredth interruption gives false.
        if (ready < 0 && errno != EINTR) return false;
    }
    return false;
}

void write_all(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN && wait_writable(fd)) continue;
        // Also reached when the wait fails: n is still -1, and the remaining bytes are dropped
        // without a report.
        if (n <= 0) return;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
}
