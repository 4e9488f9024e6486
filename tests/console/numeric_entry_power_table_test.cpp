#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "arithmetic/power_table.h"
#include "number_conversion_fixtures.h"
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
    int scale = static_cast<int>(entry.sign_exponent) - 16383 - 63;  // value = S x 2^scale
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

class ExactMoves : public OnEachEngine {};
INSTANTIATE_ON_BOTH_ENGINES(ExactMoves);

TEST_P(ExactMoves, GiveTheBitsOfTheUnitsLoads) {
    std::mt19937_64 random(7);
    std::vector<uint32_t> singles = {0x00000000, 0x80000000, 0x00000001, 0x007FFFFF, 0x00800000,
                                     0x3F800000, 0x7F7FFFFF, 0xFF7FFFFF, 0x80400000};
    std::vector<uint64_t> doubles = {0, 0x8000000000000000, 1, 0x000FFFFFFFFFFFFF, 0x0010000000000000,
                                     0x7FEFFFFFFFFFFFFF, 0x3FF0000000000000, 0x800FFFFFFFFFFFFF};
    std::vector<uint64_t> integers = {0, 1, 100000000000000000, 999999999999999999, 0x7FFFFFFFFFFFFFFF};
    for (int i = 0; i < 2000; ++i) {
        uint64_t r = random();
        if (((r >> 23) & 0xFF) != 0xFF) singles.push_back(static_cast<uint32_t>(r));
        if (((r >> 52) & 0x7FF) != 0x7FF) doubles.push_back(r);
        integers.push_back(r >> (1 + r % 63));
    }
    for (uint32_t bits : singles)
        ASSERT_EQ(extended_of_single(Single{bits}), fp_load_single(Single{bits})) << std::hex << bits;
    for (uint64_t bits : doubles) ASSERT_EQ(extended_of_double(bits), fp_load_double(bits)) << std::hex << bits;
    for (uint64_t value : integers)
        ASSERT_EQ(extended_of_integer(value), fp_load_int64(static_cast<int64_t>(value))) << value;
}

TEST_P(ExactMoves, OrderOfNonNegativeValuesIsTheUnitsCompare) {
    std::mt19937_64 random(11);
    for (int i = 0; i < 2000; ++i) {
        uint64_t r = random();
        ExtendedReal a = extended_of_double(r & 0x7FEFFFFFFFFFFFFF);
        // Near a as often as far from it, equal now and then.
        uint64_t near = ((r & 0x7FEFFFFFFFFFFFFF) + static_cast<uint64_t>((i % 2 ? 1 : -1) * (i % 7))) & 0x7FEFFFFFFFFFFFFF;
        ExtendedReal b = i % 3 == 0 ? a : extended_of_double(near);
        if (i % 5 == 0) b = extended_of_double(random() & 0x7FEFFFFFFFFFFFFF);
        ASSERT_EQ(extended_at_least(a, b), fp_compare(a, b) >= 0) << std::hex << r;
    }
}

}  // namespace
