// The progress of a long batch run, as one line on standard error while
// it is a terminal: the rows and bytes done, of the total when the inputs'
// sizes are known, the rate and the time left. Drawn a few times a second
// at most, and erased before anything else is written to the terminal and
// at the end.
#pragma once

#include <cstdint>

#include "batch/batch_options.h"
#include "io/clock.h"

class ProgressLine {
public:
    // `total_bytes`: the inputs' size, or 0 when one of them has none (a
    // pipe, a terminal). Never drawn unless standard error is a terminal;
    // then shown by itself when the total is known, the output goes
    // elsewhere and the run lasts over a second. Progress::shown draws it
    // without those conditions, Progress::hidden never.
    ProgressLine(int error_fd, int output_fd, BatchOptions::Progress mode, uint64_t total_bytes);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // The count so far: redrawn when its time has come (a clock read).
    void update(uint64_t rows, uint64_t bytes) {
        if (!enabled_) return;
        rows_ = rows;
        bytes_ = bytes;
        long long now_ms = monotonic_ms();
        if (now_ms >= next_ms_) draw(now_ms);
    }
    // Before a write of messages (or of output, when the output is a
    // terminal too): the line taken off the terminal, so that the text
    // starts at the line's start. It is drawn again at the next update due.
    void before_write(bool messages) {
        if (drawn_ && (messages || output_terminal_)) erase_line();
    }
    void erase() {
        if (drawn_) erase_line();
    }

private:
    void draw(long long now_ms);
    void erase_line();

    int fd_;
    bool output_terminal_;
    bool enabled_ = false;
    bool drawn_ = false;
    uint64_t total_ = 0, rows_ = 0, bytes_ = 0;
    long long start_ms_ = 0, next_ms_ = 0;
};

// The size of what is left to read of each input ("-": `input_fd`), or 0
// when one of them is no regular file.
uint64_t inputs_size(const BatchOptions& options, int input_fd);
