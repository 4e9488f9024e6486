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

// The sign character (' ' or '-') and the number's text, without the space
// the display writes after it, into `text` (display_text_capacity bytes);
// gives the length. Examples: " 45", "-12.5", " .0015", " 1E+10",
// " 1.175494E-38", " 1#INF".
//
// The value is scaled on the arithmetic unit, under the caller's exception
// masks at 64 bits and to nearest (ConversionControl), so the unit's status
// word gets the flags those steps raise, and the previous control word is
// back on return. Nothing else is touched.
size_t format_single(Single value, char* text);
// The same as a string.
std::string format_single(Single value);
