#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "decimal/powers_of_ten.h"
#include "support/number_fixtures.h"
#include "support/exact_reference.h"

namespace {

using Big = exact::Natural;

// Whether `entry` (significand S, exponent e: S x 2^(e-63)) is 10^p rounded
// to nearest, ties to even, at 64 bits. With both sides scaled to integers A
// (the entry) and B (the power), one unit in the last place is U; the entry
// is right when 2|A - B| < U, or = U with S even.
testing::AssertionResult is_rounded_power(ExtendedReal entry, int p) {
    if ((entry.significand >> 63) == 0) return testing::AssertionFailure() << "not normalized";
    if (entry.sign_exponent & 0x8000) return testing::AssertionFailure() << "negative";
    int scale = static_cast<int>(entry.sign_exponent) - extended_bias - 63;  // value = S x 2^scale
    Big a = Big::of(entry.significand);
    Big b, unit;
    if (p >= 0) {
        b = Big::power_of_ten(p);
        unit = Big::of(1);
        if (scale >= 0) {
            a.shift_left(scale);
            unit.shift_left(scale);
        } else {
            b.shift_left(-scale);
        }
    } else {
        // S x 2^scale ~ 10^p  <=>  S x 10^-p ~ 2^-scale (scale < 0 here).
        if (scale >= 0) return testing::AssertionFailure() << "exponent too large";
        a = a.times(Big::power_of_ten(-p));
        b = Big::power_of_two(-scale);
        unit = Big::power_of_ten(-p);
    }
    Big twice = distance(a, b);
    twice.multiply(2);
    int c = compare(twice, unit);
    if (c < 0 || (c == 0 && (entry.significand & 1) == 0)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "not the nearest 64-bit value to 10^" << p;
}

TEST(PowerTable, EntriesAreExactPowersRoundedToNearestEven) {
    for (int i = 0; i < power_table_half_size; ++i) {
        int p = power_table_exponent(i);
        EXPECT_TRUE(is_rounded_power(power_table(PowerHalf::Positive)[static_cast<size_t>(i)], p)) << "10^" << p;
        EXPECT_TRUE(is_rounded_power(power_table(PowerHalf::Reciprocal)[static_cast<size_t>(i)], -p)) << "10^-" << p;
    }
}

TEST(PowerTable, CheckRejectsAnEntryOffByOneUnit) {
    ExtendedReal tenth = power_table(PowerHalf::Reciprocal)[0];
    tenth.significand -= 1;
    EXPECT_FALSE(is_rounded_power(tenth, -1));
    ExtendedReal big = power_table(PowerHalf::Positive)[18];
    big.significand += 1;
    EXPECT_FALSE(is_rounded_power(big, 320));
}

}  // namespace
