// The powers of ten of the two decimal conversions (typed text to a Single,
// a Single to its digits): the unit's table in the 80-bit format with the
// chain of products it is applied by, and the same powers cut to 64 bits for
// the integer steps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "arithmetic/values.h"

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

// The chain's factors by octal digit, with 1 for a zero digit: for k > 0
// (Positive) or k < 0 (Reciprocal), digit d at position 0, 1, 2 of |k| is
// the factor 10^(d), 10^(8d), 10^(64d) of the table above. Multiplying by 1
// is exact, so a chain may take all three factors.
using ChainFactors = std::array<std::array<ExtendedReal, 8>, 3>;
extern const std::array<ChainFactors, 2> chain_factors;  // [PowerHalf]

// The powers of ten k that the decimal conversion of M x 10^k is taken at
// (the reader clamps a field's k to them).
constexpr int lowest_power = -346;
constexpr int highest_power = 314;

// 10^k cut (not rounded) to a 64-bit significand, for every k of the
// decimal conversion: 10^k lies in [significand, significand + 1) x
// 2^(exponent - 63), and the significand has bit 63 set.
struct TruncatedPower {
    uint64_t significand;
    int32_t exponent;
};
extern const std::array<TruncatedPower, highest_power - lowest_power + 1> truncated_powers;
inline const TruncatedPower& truncated_power_of_ten(int k) {
    return truncated_powers[static_cast<size_t>(k - lowest_power)];
}

// x times 10^k, |k| <= 383: one table factor for each non-zero octal digit
// of |k|, lowest digit first, each product rounded to a 64-bit significand.
ExtendedReal multiply_by_power_of_ten(ExtendedReal x, int k);
// The table factors of 10^k in the order they are applied (at most 3).
int power_of_ten_factors(int k, const ExtendedReal** factors);
