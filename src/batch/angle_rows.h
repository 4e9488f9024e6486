// One batch line to its result: the angle's decimal degrees, nothing (an
// empty line), or the refusal the dialogue would have given; and the
// result's digits as the dialogue's result line shows them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arithmetic/arithmetic.h"
#include "decimal/display_digits.h"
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

// `line` without its line end. Fields missing at the end are 0; more than
// three fields, a field longer than an entry holds or one with a control
// byte are refused with "Redo from start". Each field converts as one entry
// of the dialogue takes it, and the three through the dialogue's formula. A
// refusal leaves the arithmetic unit ready for the next row.
AngleRow convert_angle_row(const uint8_t* line, size_t length);
// The same for one row of a run of many: the formula runs straight in
// `formula` (made once for a block of rows).
AngleRow convert_angle_row(const uint8_t* line, size_t length, const AngleFormulaRun& formula);

// The text of a refusal, from the message table: "Overflow", "Type
// mismatch", "Redo from start".
const char* refusal_text(ErrorCode refusal);

// Room for the longest number text, "-1.234567E-38", and more.
constexpr size_t angle_text_room = display_text_capacity;
// The value as the result line shows it after its label, without the
// blank kept for the sign and the one after: "45.50834", "-11.5", ".0015".
// Gives the length written to `text` (angle_text_room bytes).
size_t decimal_degrees_text(Single value, char* text);
