// The conversion of numeric entry: a field's record (field_reader.h) to its
// Single, and a whole entry line to one Single per target.
//
// The decimal conversion keeps M (18 significant digits) and scales it by
// powers of ten in the 80-bit format; the result is rounded to a double,
// then stored as a Single. Those steps run in integer arithmetic
// (integer_scaling.h) whenever the control word lets them raise nothing but
// masked exceptions; the arithmetic unit then gets only the flags and the
// waits its own instructions would have given. Under any other control word
// the steps run on the unit.
//
// A field is refused with
//   - Type mismatch (error 13): a % suffix on a number that is no 16-bit
//     integer, a & suffix on one that is no 32-bit integer;
//   - Overflow (error 6): a decimal number whose value reaches the largest
//     finite double, a radix number whose digits need more than 32 bits
//     (wrapping it would accept a value the user did not type), a value
//     beyond the largest Single;
//   - any other fault the unit raises under the caller's control word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "arithmetic/arithmetic.h"
#include "decimal/field_reader.h"
#include "runtime/run_time_errors.h"

// The field's Single. A refusal is raised as a run-time error through
// raise_error, after the flags the unit's steps up to it would have posted.
Single single_of_field(const FieldRecord& field);

// The same with the refusal given back: `refusal` holds the error (and
// `value` is 0) when the field is refused.
struct FieldValue {
    Single value;
    std::optional<ErrorCode> refusal;
};
FieldValue convert_field(const FieldRecord& field);

// A whole entry line, `count` fields separated by commas (the 0-ended `line`
// as the line editor gives it). Accepted when every field converts and
// ends with its terminator (',' before the last, the line's end after it):
// then `values` holds the count Singles. Otherwise `values` is untouched, and
// `error` is the refusal of the first field that was refused (no error: a
// field ended wrongly, or the count is off). The dialogue answers a refusal
// with the error's message, if any, then "Redo from start".
struct EntryVerdict {
    bool accepted = false;
    std::optional<ErrorCode> error;
};
EntryVerdict convert_entry_line(const uint8_t* line, Single* values, size_t count);
