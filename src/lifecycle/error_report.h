// The texts of the end: a run-time error report and the fixed messages,
// written byte by byte through DOS direct console output.
#pragma once

#include "runtime/run_time_errors.h"

// The text of a message; an error number (high byte 0) is looked up as
// 1000h + n; a key without text writes "Unprintable error".
void write_message(ErrorCode key);

// The report of an error: a line end, the error's text and, below the
// start-up errors, " in ", the module and the address; then a line end.
void write_error_report(ErrorCode code, ErrorLocation location);
