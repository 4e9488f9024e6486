// dmsconv --batch: one or two angles a line (or a table's chosen cells)
// from the inputs, their decimal degrees on standard output, refusals on
// standard error.
#pragma once

#include "batch/batch_options.h"

// Reads each input to its end ("-" and an empty list: `input_fd`) and writes
// one LF-ended line to `output_fd` for each line read (a table's records
// with their own line ends), "dmsconv: FILE:LINE: field N ('text'):
// <message>" to `error_fd` for each refused one. Input and output are
// streamed in blocks; the output is written out whenever the input has
// nothing more at hand, so a line typed at a terminal gets its answer at
// once. NO87 in the environment selects the software arithmetic. Gives the
// exit status: 0, or 1 when a row was refused, an input could not be read
// (the run goes on with the next) or the output not written (which ends the
// run at once, with a message).
int run_batch_filter(const BatchOptions& options, int input_fd, int output_fd, int error_fd);
