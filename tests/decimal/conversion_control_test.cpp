/*
 * Checks the extended_of_ conversions and extended_at_least against the fp_load_ calls and
 * fp_compare as reference, over edge patterns and fixed-seed random ones. The last test follows
 * the control word, state that outlives each ConversionControl object, through construction,
 * normal destruction and unwinding.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "decimal/conversion_control.h"
#include "support/number_fixtures.h"

namespace {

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
        // An exponent field of all ones means infinity or NaN, so such patterns are left out.
        if (((r >> 23) & 0xFF) != 0xFF) singles.push_back(static_cast<uint32_t>(r));
        if (((r >> 52) & 0x7FF) != 0x7FF) doubles.push_back(r);
        // Shifting by 1 to 63 clears the top bit, so the cast to int64_t below stays non-negative
        // while widths vary.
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
        // The mask clears the sign and the lowest exponent bit: the field is at most 7FEh, so the
        // value is finite.
        ExtendedReal a = extended_of_double(r & 0x7FEFFFFFFFFFFFFF);
        // Near a as often as far from it, equal now and then.
        uint64_t near = ((r & 0x7FEFFFFFFFFFFFFF) + static_cast<uint64_t>((i % 2 ? 1 : -1) * (i % 7))) & 0x7FEFFFFFFFFFFFFF;
        ExtendedReal b = i % 3 == 0 ? a : extended_of_double(near);
        // Overrides the equal pair where both apply, as at i = 15.
        if (i % 5 == 0) b = extended_of_double(random() & 0x7FEFFFFFFFFFFFFF);
        ASSERT_EQ(extended_at_least(a, b), fp_compare(a, b) >= 0) << std::hex << r;
    }
}

TEST_P(ExactMoves, ConversionControlKeepsTheMasksAndRestoresTheWord) {
    // Masks of the caller kept, 64 bits to nearest while the conversion
    // runs, the caller's word back after it, also when an error unwinds.
    constexpr ArithmeticControl callers = 0x1C3F;  // 24 bits, chop, all masked
    set_arithmetic_control(callers);
    {
        ConversionControl control;
        // From 1C3Fh, rounding bits 10-11 go from 3 to 0, precision bits 8-9 from 0 to 3; the six
        // mask bits stay 3Fh.
        EXPECT_EQ(arithmetic_control(), 0x133F);
    }
    EXPECT_EQ(arithmetic_control(), callers);
    set_arithmetic_control(start_control_word);
    try {
        ConversionControl control;
        EXPECT_EQ(arithmetic_control(), 0x1332);
        // Unwinding destroys control before the handler is entered.
        throw RunTimeError{error_code::overflow};
    } catch (const RunTimeError&) {
    }
    EXPECT_EQ(arithmetic_control(), start_control_word);
}

}  // namespace
