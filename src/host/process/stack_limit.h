// The stack a run needs, secured before the run starts: a run must never
// end by overflowing its stack (SIGSEGV) at some deep call, with the
// terminal in the middle of a frame.
#pragma once

#include <cstddef>

// What a run of the dialogue or the batch filter needs, with room to spare
// (about 30 KiB are used, the process's arguments and environment counted).
inline constexpr size_t stack_needed_bytes = 128 * 1024;

// Raises the soft stack limit to bytes where it is below and the hard limit
// allows. 0 when the stack has the room; otherwise the limit, in bytes, that
// cannot be raised far enough.
size_t reserve_stack(size_t bytes);
