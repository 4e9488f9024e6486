// One batch line (or CSV cell) to its result: one or two angles' decimal
// degrees, nothing (an empty line), a comment to copy, or the refusal the
// dialogue would have given with its place and cause; and the result's
// digits as the dialogue's result line shows them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arithmetic/arithmetic.h"
#include "batch/written_angle.h"
#include "decimal/display_digits.h"
#include "dialogue/angle_formula.h"
#include "runtime/run_time_errors.h"

struct AngleRow {
    enum class Kind { Empty, Value, Refused, Comment };
    Kind kind = Kind::Empty;
    int count = 0;  // values
    Single value[WrittenAngles::most];
    // The comment kept after the values, from here to the text's end.
    size_t kept_from = 0;
    // For a refusal: a fault of the reading, or the dialogue's own refusal
    // of a field or of the formula: 6 (Overflow), 13 (Type mismatch) or
    // error_code::redo_from_start (text the entry does not take).
    AngleFault fault = AngleFault::None;
    ErrorCode refusal = 0;
    int field = 0;  // the field refused (from 1), 0 for the line
    TextSpan field_text;
    uint8_t byte = 0;  // the byte of a ControlByte or KeyByte fault
};

// `text` without its line end. Each field converts as one entry of the
// dialogue takes it, each angle's three through the dialogue's formula,
// S and W negating its value; the first refusal in the line's order
// decides. A refusal leaves the arithmetic unit ready for the next row.
AngleRow convert_angle_row(const uint8_t* text, size_t length, AngleReadingRules rules,
                           const AngleFormulaRun& formula);
// The same for a line alone.
AngleRow convert_angle_row(const uint8_t* text, size_t length);

// The text of a refusal, from the message table: "Overflow", "Type
// mismatch", "Redo from start".
const char* refusal_text(ErrorCode refusal);

// Room for the longest message of a refused row.
constexpr size_t row_message_room = 320;
// "field 3 ('3O'): Redo from start", "two hemisphere letters for one
// angle", "field 1 ('1\xFE" "2'): ... FEh": the refused row's message, its
// text's bytes outside printable ASCII written \xHH and a long field cut.
// Gives the length written to `message` (row_message_room bytes).
size_t row_message(const AngleRow& row, const uint8_t* text, char* message);

// Room for the longest number text, "-1.234567E-38", and more.
constexpr size_t angle_text_room = display_text_capacity;
// The value as the result line shows it after its label, without the
// blank kept for the sign and the one after: "45.50834", "-11.5", ".0015".
// Written straight at `text` (angle_text_room bytes, nothing before it
// touched), so a caller that writes many puts them in place; gives the
// text's length.
size_t decimal_degrees_text(Single value, char* text);
