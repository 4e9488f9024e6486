// The number readings of numeric entry on their own, for tests and tools.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arithmetic/arithmetic.h"

// What one scanned number gives.
struct NumberScan {
    int32_t int_value = 0;     // meaningful only for a plain integer
    uint64_t value_bits = 0;   // the number as an IEEE 754 binary64
    bool overflow = false;     // the magnitude reached the largest finite double
    bool fits_int32 = false;   // a plain integer in -2147483648..2147483647
    bool fits_int16 = false;   // ... and in -32768..32767
    bool minus_sign = false;   // written with "-"
};

struct ScannedNumber {
    NumberScan scan;
    size_t end = 0;  // the position after the number (for radix 10 also after its blanks)
};

// Radix 10, 8 or 16, starting at `position` of the 0-ended line: the number
// alone (no suffix, no field rules), converted to a double for radix 10.
ScannedNumber scan_number(const uint8_t* line, size_t position, int radix);

// M (10^17 <= M < 10^18, or any M < 2^63) times 10^k, -383 <= k <= 383.
ExtendedReal scale_decimal(uint64_t m, int k);
