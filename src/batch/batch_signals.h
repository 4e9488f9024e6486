// An end of the batch filter by SIGTERM, SIGINT or SIGHUP, as the
// dialogue's end by a signal: the rows read up to a line end are converted
// and written, bounded in time, and the run then ends by that signal (the
// shell sees 128 + its number). A row is written whole or not at all where
// the output allows it (a pipe takes up to 4 KiB at once), so a reader never
// finds a number cut short that reads as another value. A signal found
// ignored at start stays ignored.
//
// The handler only notes the signal, and from then on makes every wait of
// the reading thread return soon: a timer ticks SIGALRM every few
// milliseconds, so a read or write that began just before the note does
// not wait on. The worker threads never take these signals.
#pragma once

#include <signal.h>

#include <cstddef>

namespace batch_signals {

// Installs the handlers, once.
void install();

// Blocks the signals on the calling thread for its life: the worker threads
// made meanwhile inherit it.
class HeldFromWorkers {
public:
    HeldFromWorkers();
    ~HeldFromWorkers();
    HeldFromWorkers(const HeldFromWorkers&) = delete;
    HeldFromWorkers& operator=(const HeldFromWorkers&) = delete;

private:
    sigset_t saved_{};  // the thread's mask before
};

// The signal that asks the run to end; 0 for none.
int ending();

// Writes all the bytes (0, or the errno of a failed write), as the rows go
// out: whole, or, once the run is ending, up to the end's deadline, whole
// lines at a time (what is left when the deadline comes is dropped).
int write_rows(int fd, const char* bytes, size_t count);

// Ends the process by the noted signal, its handler taken away first.
[[noreturn]] void end_by_signal();

}  // namespace batch_signals
