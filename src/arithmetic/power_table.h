// What the two decimal conversions (typed text to a number, a number to its
// digits) share: the powers of ten in the 80-bit format and the control word
// they run under.
#pragma once

#include <array>
#include <cstdint>

#include "arithmetic/arithmetic.h"

// 38 constants, each the exact power of ten rounded to nearest (ties to even)
// at a 64-bit significand. Both halves hold, in this order:
//   index  0..6    10^1 .. 10^7
//   index  7..13   10^8 .. 10^56 in steps of 8
//   index 14..18   10^64 .. 10^320 in steps of 64
// The reciprocal half holds the powers with the negated exponents (each
// rounded on its own, not the reciprocal of the rounded positive power).
constexpr int power_table_half_size = 19;
enum class PowerHalf { Positive, Reciprocal };
const std::array<ExtendedReal, power_table_half_size>& power_table(PowerHalf half);

// The power of ten held at `index` of a half (10^1 for index 0).
constexpr int power_table_exponent(int index) {
    if (index < 7) return index + 1;
    if (index < 14) return 8 * (index - 6);
    return 64 * (index - 13);
}

// x times 10^k, |k| <= 383: one table factor for each non-zero octal digit
// of |k|, lowest digit first, each product rounded to a 64-bit significand.
ExtendedReal multiply_by_power_of_ten(ExtendedReal x, int k);
// The table factors of 10^k in the order they are applied (at most 3).
int power_of_ten_factors(int k, const ExtendedReal** factors);

// --- exact moves between the integer forms and the 80-bit format ----------
// Each gives the same bits as the unit's load would, and no rounding is
// involved, so they are plain integer work on the representation. An
// infinity or NaN goes through the unit's load, with its flags and faults.
ExtendedReal extended_of_integer(uint64_t value);
ExtendedReal extended_of_single(Single value);
ExtendedReal extended_of_double(uint64_t bits);
// a >= b for two non-negative finite values: the order of their
// (exponent, significand) pairs.
bool extended_at_least(ExtendedReal a, ExtendedReal b);

// While one conversion runs: the exception masks of the current control word
// are kept, the precision is forced to a 64-bit significand and the rounding
// to nearest; the previous word is loaded again on leaving (also when an
// error unwinds through the conversion).
class ConversionControl {
public:
    ConversionControl();
    ~ConversionControl();
    ConversionControl(const ConversionControl&) = delete;
    ConversionControl& operator=(const ConversionControl&) = delete;

private:
    ArithmeticControl saved_;
};
