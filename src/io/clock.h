// The program's one clock: milliseconds on the monotonic clock, for every
// wait, bound and deadline (the answers' wait, a delay, the Esc wait of the
// key decoder, the ends' deadlines, the batch's progress line).
#pragma once

// Milliseconds on the monotonic clock (from an unspecified start).
// Async-signal-safe.
long long monotonic_ms();
