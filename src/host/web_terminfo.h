// The terminfo language of parameterised strings, for the page's build,
// which has no terminfo library: %p, %d, %c, %i, constants, variables,
// arithmetic, comparisons and %? %t %e %;. String arguments (%s, %l) are
// not taken: the program passes numbers only.
#pragma once

#include <array>
#include <string>

// The highest parameter the string reads (%p1 to %p9), so that a caller of
// a variadic form knows how many arguments there are.
int terminfo_parameter_count(const char* format);

// The string with its parameters put in.
std::string terminfo_expand(const char* format, std::array<long, 9> parameters);
