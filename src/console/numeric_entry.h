// Numeric entry: a finished entry line to one Single per target, or a
// refusal answered with "Redo from start".
#pragma once

#include <cstddef>
#include <cstdint>

#include "arithmetic/arithmetic.h"

// `line` is the entry's text followed by a 0 byte. On success every value is
// written to `values` (count of them) and true is returned; on a refusal the
// report has been written and false is returned, with `values` untouched.
bool convert_entry(const uint8_t* line, Single* values, size_t count);
