// Standard output, held in one fixed buffer until written out, so that an
// end by a signal can write out what is held too. The main flow holds and
// writes out; an ending signal's handler writes out what is left.
#pragma once

#include <csignal>
#include <cstddef>

namespace output_buffer {

// Holds what fits of the bytes and returns how many.
size_t hold(const char* bytes, size_t count);
size_t held();
// Where the bytes are held, and their count, for a writer that appends
// itself (the bytes first, then the count) while nothing is being written
// out.
char* bytes();
volatile sig_atomic_t* length();

// Writes out what is held: 0, or the errno that stopped it (what was held
// is then dropped). Returns early, with the rest still held, when an
// ending signal arrived during one of its writes (deferred_end()): the
// caller then ends by it.
int write_out();

// For the ending handlers. The main flow is inside a write of the held
// output: how much of it arrives is known only when the write returns, so
// the end waits for it (defer_end) rather than write bytes twice.
bool writing();
void defer_end(int signal_number);
// The ending signal that waits for the write to return; 0: none.
int deferred_end();
// Writes out what has not gone out yet, as far as standard output takes it
// before deadline_ms (monotonic_ms()). Async-signal-safe.
void write_rest(long long deadline_ms);

}  // namespace output_buffer
