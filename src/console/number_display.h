// Number display: a Single in the free format, at most seven digits.
#pragma once

#include <string>

#include "arithmetic/arithmetic.h"

// The sign character and the number text, without the trailing space.
std::string format_single(Single value);
// The number, one space, the fit rule of the line, then a line end.
void print_number_line(Single value);
