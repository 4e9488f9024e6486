// Descriptors the program keeps, and the writes to them: whole writes for
// the main flow, and writes bounded in time for the ends, which must never
// wait on a reader that does not read. Below every part of the program
// that writes to a descriptor (the host, the batch filter); it uses
// nothing of the program's own.
#pragma once

#include <sys/types.h>

#include <cstddef>

// fd moved above the standard descriptors (0, 1, 2), close-on-exec, so a
// closed standard descriptor held open later can never be taken by it.
int above_standard(int fd);

// A call that failed with no progress and no reason to give up yet (EINTR
// or EAGAIN that does not end, a failing poll): counts the failure in a
// row and pauses, 2 ms doubling to 256 ms. False, without a pause, when
// there were too many in a row (about a second's worth): give up.
bool pause_before_retry(int& failures_in_row);

// One write of the bytes. A failure that may pass (EINTR; EAGAIN, after a
// wait for room; EIO, a device failing for a while) pauses
// (pause_before_retry) and gives 0: write the same bytes again, as a write
// that failed moved none. Gives the bytes written, or -1 with errno set:
// give up.
ssize_t write_step(int fd, const char* bytes, size_t count, int& failures_in_row);

// Writes all the bytes by write_step. 0, or the errno that stopped it.
int write_whole(int fd, const char* bytes, size_t count);

// Writes what fd takes of the bytes before deadline_ms (monotonic_ms(),
// io/clock.h), never waiting past it, and never changing fd's flags (its
// description may be shared): a write that waits is interrupted by a timer
// (ITIMER_REAL, SIGALRM, both put back after); failures that may pass are
// tried again after pauses that double. Returns how many bytes went out.
// Async-signal-safe.
size_t write_until(int fd, const char* bytes, size_t count, long long deadline_ms);
