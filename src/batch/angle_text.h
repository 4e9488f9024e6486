// The batch filter's two conversions, through the dialogue's own decimal
// functions: one field's text to a Single as an entry reads it, and a Single
// to the digits the result line shows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arithmetic/arithmetic.h"
#include "decimal/display_digits.h"

// The field at `text`, ended by a 0 byte, as one entry of the dialogue
// takes it: an empty field is 0. A field the entry refuses raises its error
// through raise_error: 6 (Overflow), 13 (Type mismatch), or "Redo from
// start" (error_code::redo_from_start) for text the number does not use up.
Single angle_field_value(const uint8_t* text);

// Room for the longest number text, "-1.234567E-38", and more.
constexpr size_t angle_text_room = display_text_capacity;
// The value as the result line shows it after its label, without the
// blank kept for the sign and the one after: "45.50834", "-11.5", ".0015".
// Gives the length written to `text` (angle_text_room bytes).
size_t decimal_degrees_text(Single value, char* text);
