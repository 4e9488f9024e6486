// One batch line to its result: the angle's decimal degrees, nothing (an
// empty line), or the refusal the dialogue would have given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arithmetic/arithmetic.h"
#include "dialogue/angle_formula.h"
#include "runtime/run_time_errors.h"

// The longest field an entry takes: the line editor holds 255 characters.
constexpr size_t longest_field_bytes = 255;

struct AngleRow {
    enum class Kind { Empty, Value, Refused };
    Kind kind = Kind::Empty;
    Single value;
    // For a refusal: 6 (Overflow, of a field or of the formula), 13 (Type
    // mismatch) or error_code::redo_from_start (any other refused text).
    ErrorCode refusal = 0;
};

// `line` without its line end; line[length] must be writable (it is
// changed and put back). Fields missing at the end are 0; more than three
// fields, a field longer than an entry holds or one with a control byte are
// refused with "Redo from start". A refusal leaves the arithmetic unit ready
// for the next row.
AngleRow convert_angle_row(uint8_t* line, size_t length);
// The same for one row of a run of many: the formula runs straight in
// `formula` (made once for a block of rows).
AngleRow convert_angle_row(uint8_t* line, size_t length, const AngleFormulaRun& formula);

// The text of a refusal, from the message table: "Overflow", "Type
// mismatch", "Redo from start".
const char* refusal_text(ErrorCode refusal);
