// Number display on the screen: a Single as the dialogue prints it.
#pragma once

#include "arithmetic/arithmetic.h"

// The number's text (decimal/display_digits.h), one space, on a new line
// when they do not fit on the current one, then a line end.
void print_number_line(Single value);
