// Run-time errors: the one way any part of the program signals a failure.
#pragma once

#include <cstdint>

using ErrorCode = uint16_t;

namespace error_code {
constexpr ErrorCode illegal_function_call = 5;
constexpr ErrorCode overflow = 6;
constexpr ErrorCode division_by_zero = 11;
constexpr ErrorCode type_mismatch = 13;
constexpr ErrorCode input_past_end = 62;
constexpr ErrorCode redo_from_start = 0x8000;
constexpr ErrorCode exit_prompt = 0x8007;
constexpr ErrorCode break_text = 0x800D;
constexpr ErrorCode requires_dos_210 = 0x9800;
constexpr ErrorCode out_of_memory = 0x9802;
}  // namespace error_code

// Signals an error. With an intercept set, the intercept gets the code (and
// does not return); otherwise the error is reported and the program ends.
[[noreturn]] void raise_error(ErrorCode code);

// Numeric entry sets this while it converts one field.
using ErrorIntercept = void (*)(ErrorCode code);
void set_error_intercept(ErrorIntercept intercept);
void clear_error_intercept();

// The dialogue names the point in its code that follows each call of a
// run-time operation; an error report shows it as the error's location.
void note_call_site(uint16_t offset);
