// Descriptors the program keeps, and whole writes to them that a signal
// handler may make too.
#pragma once

#include <cstddef>

// fd moved above the standard descriptors (0, 1, 2), close-on-exec, so a
// closed standard descriptor held open later can never be taken by it.
int above_standard(int fd);

// Waits until fd takes output again (a non-blocking descriptor that was
// full); false when it never will. Async-signal-safe.
bool wait_writable(int fd);

// Writes all the bytes, as far as fd takes them. Async-signal-safe.
void write_all(int fd, const char* bytes, size_t count);
