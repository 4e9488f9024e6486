// The number display's digits: a Single as the program shows it, in the
// free format with at most seven significant digits. Pure text: the screen
// side (the fit on the line, the space after it) is console/number_display.
#pragma once

#include <cstddef>
#include <string>

#include "arithmetic/arithmetic.h"

// Room for any text format_single writes: the sign, seven digits, the point
// and an exponent of three digits fit several times over.
constexpr size_t display_text_capacity = 32;

// What stands in front of a number that is not negative: the display's
// blank, or nothing (for a text that follows a separator of its own).
enum class PlusSign { Blank, None };

// The sign character (' ' or '-') and the number's text, without the space
// the display writes after it, into `text` (display_text_capacity bytes);
// gives the length. Examples: " 45", "-12.5", " .0015", " 1E+10",
// " 1.175494E-38", " 1#INF"; with PlusSign::None "45", "-12.5", "1#INF".
//
// The value is scaled as the arithmetic unit scales it at 64 bits and to
// nearest under the caller's exception masks, and the unit's status word
// gets the flags those steps raise: worked out in integers where the
// caller's word masks precision and underflow and rounds to nearest, on the
// unit (ConversionControl) under any other word, whose control word is back
// on return. Nothing else is touched. The text may be followed by bytes of
// no meaning up to the capacity.
size_t format_single(Single value, char* text, PlusSign plus = PlusSign::Blank);
// The same as a string.
std::string format_single(Single value);
