#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "decimal/display_digits.h"
#include "decimal/display_digits_internal.h"
#include "support/number_fixtures.h"
#include "support/exact_reference.h"

namespace {

using Big = exact::Natural;

// The whole expansion of the display's first step, sixteen digits, each
// the integer part of ten times the remaining fraction: the decimal digits
// of floor(fraction x 10^16 / 2^72), trailing zeros dropped. The program
// cuts only the first eight.
DecimalForm to_decimal_form(Single value) {
    DecimalForm form;
    if (settle_special(value, form)) return form;
    BiasedFraction biased = biased_fraction(value.bits & 0x7FFFFFFF);
    auto digits = static_cast<uint64_t>((biased.fraction * 10000000000000000u) >> 72);
    for (int i = DecimalForm::max_digits - 1; i >= 0; --i, digits /= 10)
        form.digits[i] = static_cast<char>('0' + digits % 10);
    int n = DecimalForm::max_digits;
    while (n > 1 && form.digits[n - 1] == '0') --n;
    form.count = static_cast<uint8_t>(n);
    form.exponent = static_cast<int16_t>(biased.k - n);
    return form;
}

// The rounding read on the digit string: at most `digit_count` significant
// digits, the next digit alone deciding.
void round_decimal_form(DecimalForm& form, int digit_count) {
    // 1. Short enough already (the special strings included).
    if (form.count <= digit_count) return;
    // 2. The next digit decides; the rest are never looked at.
    bool up = form.digits[digit_count] >= '5';
    int n = digit_count;
    int q = form.exponent + (form.count - digit_count);
    if (up) {
        while (n > 0 && form.digits[n - 1] == '9') {
            --n;
            ++q;
        }
        if (n == 0) {
            form.digits[0] = '1';
            n = 1;
        } else {
            ++form.digits[n - 1];
        }
    }
    // 3. Trailing zeros left by the cut.
    while (n > 1 && form.digits[n - 1] == '0') {
        --n;
        ++q;
    }
    form.count = static_cast<uint8_t>(n);
    form.exponent = static_cast<int16_t>(q);
}


std::string layout_text(const DecimalForm& form) {
    char text[display_text_capacity];
    return std::string(text, layout_decimal_form(form, text));
}

// |value| >= 10^j, exactly, for a positive finite Single.
bool at_least_power_of_ten(uint32_t bits, int j) {
    uint32_t field = bits >> 23;
    uint64_t s = bits & 0x7FFFFF;
    int e = field ? static_cast<int>(field) - 150 : -149;
    if (field) s |= 0x800000;
    Big lhs = Big::of(s), rhs = Big::of(1);
    if (j >= 0) rhs = Big::power_of_ten(j);
    else lhs = lhs.times(Big::power_of_ten(-j));
    if (e >= 0) lhs.shift_left(e);
    else rhs.shift_left(-e);
    return compare(lhs, rhs) >= 0;
}

// k with 10^(k-1) <= |value| < 10^k.
int exact_decimal_exponent(uint32_t bits) {
    // Start two decades below the estimate from the binary exponent.
    int binary_exponent = static_cast<int>(bits >> 23) - 127;
    int j = std::max(-45, binary_exponent * 3 / 10 - 3);
    while (j > -45 && !at_least_power_of_ten(bits, j)) --j;
    while (j < 38 && at_least_power_of_ten(bits, j + 1)) ++j;
    return j + 1;
}

// The shown text (sign, then the number) against the exact seven-digit
// rounding of the value.
testing::AssertionResult is_exact_seven_digit_rounding(uint32_t bits, const std::string& text) {
    uint32_t magnitude = bits & 0x7FFFFFFF;
    char sign = (bits >> 31) && magnitude ? '-' : ' ';
    if (text.empty() || text[0] != sign) return testing::AssertionFailure() << "sign of " << text;
    if (exact::is_seven_digit_rounding(magnitude, exact_decimal_exponent(magnitude), text.substr(1)))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << std::hex << "0x" << bits << " shown as \"" << text << "\"";
}

struct Shown {
    uint32_t bits;
    const char* text;  // format_single: sign and number, no trailing space
};

template <size_t N>
void expect_all_shown(const Shown (&cases)[N]) {
    for (const Shown& c : cases) EXPECT_EQ(format_single(Single{c.bits}), c.text) << std::hex << "bits 0x" << c.bits;
}

class NumberDisplay : public OnEachEngine {};
INSTANTIATE_ON_BOTH_ENGINES(NumberDisplay);

// clang-format off
// bits        shown                value
constexpr Shown worked_examples[] = {
    {0x3F800000, " 1"},             // 1
    {0xBF800000, "-1"},             // -1
    {0x00000000, " 0"},             // 0
    {0x80000000, " 0"},             // 0 with the sign bit set
    {0x3F000000, " .5"},            // 0.5
    {0xBAA1CEF2, "-.0012345"},      // -0.0012345
    {0x42360888, " 45.50833"},      // 45.50833
    {0x42360889, " 45.50834"},      // 45 + 30/60 + 30/3600
    {0x4221AE14, " 40.42"},         // 40 + 25/60 + 12/3600
    {0x43578C4D, " 215.548"},       // 215 + 32/60 + 53/3600
    {0x3991A2B4, " 2.777778E-04"},  // 1/3600
    {0x40490FDB, " 3.141593"},      // 3.14159265
    {0x4996B43C, " 1234568"},       // 1234567.5
    {0x4B3C614E, " 1.234568E+07"},  // 12345678
    {0x38D1B717, " .0001"},         // 0.0001
    {0x60AD78EC, " 1E+20"},         // 1E+20
    {0x7F7FFFFF, " 3.402823E+38"},  // the largest Single
    {0x00000001, " 1.401298E-45"},  // the smallest subnormal
};
// clang-format on

TEST_P(NumberDisplay, ShowsWorkedExamples) { expect_all_shown(worked_examples); }

// clang-format off
constexpr Shown plain_form_limits[] = {
    {0x4B18967F, " 9999999"},       // 9999999: n + q = 7
    {0x4B189680, " 1E+07"},         // 10000000: n + q = 8
    {0x49742400, " 1000000"},       // trailing zeros written out
    {0x33D6BF95, " .0000001"},      // 1E-07: q = -7
    {0x34210FB0, " 1.5E-07"},       // 1.5E-07: q = -8
    {0x3AA1CEF2, " .0012345"},      // last digit 7 places after the point
    {0x3AA1D132, " 1.234567E-03"},  // 0.001234567: 9 places
    {0x374F1D5F, " 1.2345E-05"},    // 0.000012345: 9 places
    {0x4B800000, " 1.677722E+07"},  // 16777216 loses its low digits
};
// clang-format on

TEST_P(NumberDisplay, PlainFormHasFixedLimits) { expect_all_shown(plain_form_limits); }

// clang-format off
constexpr Shown ties[] = {
    {0x4B3C6141, " 1.234567E+07"},  // 12345665: exactly halfway, away from zero
    {0x4B3C614B, " 1.234568E+07"},  // 12345675
    {0xCB3C6141, "-1.234567E+07"},  // -12345665: away from zero is down
    {0x3A000000, " 4.882813E-04"},  // 2^-11 = 0.00048828125
};
// clang-format on

TEST_P(NumberDisplay, TiesGoAwayFromZero) { expect_all_shown(ties); }

TEST_P(NumberDisplay, CarryThroughAllSevenDigits) {
    // The largest Single below 1E-16, about 9.9999995E-17.
    EXPECT_EQ(format_single(Single{0x24E69594}), " 1E-16");
    EXPECT_EQ(format_single(Single{0x24E69595}), " 1E-16");
}

TEST_P(NumberDisplay, SubnormalsAreShownLikeOthers) {
    EXPECT_EQ(format_single(Single{0x000116C2}), " 9.999946E-41");  // nearest to 1E-40
    EXPECT_EQ(format_single(Single{0x007FFFFF}), " 1.175494E-38");  // the largest subnormal
    EXPECT_EQ(format_single(Single{0x80000001}), "-1.401298E-45");
}

// clang-format off
constexpr Shown specials[] = {
    {0x7F800000, " 1.#INF"},
    {0xFF800000, "-1.#INF"},
    {0xFFC00000, "-1.#IND"},  // the default NaN: sign and only the top fraction bit
    {0x7FC00000, " 1.#NAN"},  // the same without the sign bit
    {0xFFC00001, "-1.#NAN"},
    {0x7FFFFFFF, " 1.#NAN"},
};
// clang-format on

TEST_P(NumberDisplay, InfinitiesAndNansShowTheirDigitStrings) { expect_all_shown(specials); }

TEST_P(NumberDisplay, WithoutPlusSignOnlyTheBlankIsLeftOut) {
    // clang-format off
    // bits        text without the blank
    constexpr Shown cases[] = {
        {0x42360889, "45.50834"},
        {0xC1480000, "-12.5"},
        {0x3AC49BA6, ".0015"},
        {0x3991A2B4, "2.777778E-04"},
        {0x80000000, "0"},              // zero with the sign bit set
        {0x7F800000, "1.#INF"},
        {0xFFC00000, "-1.#IND"},
    };
    // clang-format on
    for (const Shown& c : cases) {
        char text[display_text_capacity];
        EXPECT_EQ(std::string(text, format_single(Single{c.bits}, text, PlusSign::None)), c.text) << std::hex << c.bits;
    }
}

TEST_P(NumberDisplay, ExpansionCutsSixteenDigitsAfterTheBias) {
    // The bias is just under half a unit of the 16th digit: digits 17 on
    // below .5 are cut, from .5 on they carry.
    // 0.1 as a Single is 0.1000000014901161|19384765625.
    DecimalForm tenth = to_decimal_form(Single{0x3DCCCCCD});
    EXPECT_EQ(tenth.digit_text(), "1000000014901161");
    EXPECT_EQ(tenth.exponent, -16);
    // 1/3 as a Single is 0.3333333432674407|958984375.
    DecimalForm third = to_decimal_form(Single{0x3EAAAAAB});
    EXPECT_EQ(third.digit_text(), "3333333432674408");
    EXPECT_EQ(third.exponent, -16);
    // 1 is 0.1 x 10^1: the scaled 0.1 carries bits below the 16th digit that
    // the truncation drops, leaving the single digit 1.
    DecimalForm one = to_decimal_form(Single{0x3F800000});
    EXPECT_EQ(one.digit_text(), "1");
    EXPECT_EQ(one.exponent, 0);
    // The largest Single, 3402823466385288|59811704183484516925440.
    DecimalForm largest = to_decimal_form(Single{0x7F7FFFFF});
    EXPECT_EQ(largest.digit_text(), "3402823466385289");
    EXPECT_EQ(largest.exponent, 39 - 16);
    EXPECT_EQ(largest.sign, ' ');
    EXPECT_EQ(to_decimal_form(Single{0xC0000000}).sign, '-');
}

TEST_P(NumberDisplay, ExpansionKeepsTheControlWordOfItsCaller) {
    // A 24-bit significand rounded toward zero, all exceptions masked: the
    // expansion still works at 64 bits, to nearest, and gives the word back.
    constexpr ArithmeticControl truncating = 0x1C3F;
    set_arithmetic_control(truncating);
    EXPECT_EQ(to_decimal_form(Single{0x7F7FFFFF}).digit_text(), "3402823466385289");
    EXPECT_EQ(to_decimal_form(Single{0x00000001}).digit_text(), "1401298464324817");
    EXPECT_EQ(arithmetic_control(), truncating);
}

// clang-format off
constexpr Shown eighth_digit_rounding[] = {
    {0x423603C6, " 45.50368"},      // 45.50368|499755...: digits past the 8th never count
    {0x42361000, " 45.51563"},      // 45.51562|5: a tie, away from zero
    {0x4B465D3D, " 1.3E+07"},       // 12999997: the 9s carried over are dropped
    {0x4B371B04, " 1.2E+07"},       // 12000004: zeros left by the cut
    {0x4996B438, " 1234567"},       // seven digits stay
    {0x4B18967F, " 9999999"},       // the largest integer before one
};
// clang-format on

TEST_P(NumberDisplay, EighthDigitAloneDecidesTheRounding) { expect_all_shown(eighth_digit_rounding); }

TEST(NumberDisplaySteps, DecimalExponentStepsAtEachPowerOfTen) {
    for (int j = -45; j <= 38; ++j) {
        // The smallest Single >= 10^j, found with exact comparisons.
        uint32_t low = 1, high = 0x7F7FFFFF;
        while (low < high) {
            uint32_t middle = low + (high - low) / 2;
            if (at_least_power_of_ten(middle, j)) high = middle;
            else low = middle + 1;
        }
        EXPECT_EQ(decimal_exponent_of(Single{low}), j + 1) << "10^" << j;
        if (low > 1) {
            EXPECT_EQ(decimal_exponent_of(Single{low - 1}), j) << "below 10^" << j;
        }
    }
}

TEST(NumberDisplaySteps, DecimalExponentIsExactAtPowersOfTen) {
    EXPECT_EQ(decimal_exponent_of(Single{0x3F800000}), 1);   // 1 = 0.1 x 10^1
    EXPECT_EQ(decimal_exponent_of(Single{0x3F7FFFFF}), 0);   // just below 1
    EXPECT_EQ(decimal_exponent_of(Single{0x501502F9}), 11);  // 1E10 exactly
    EXPECT_EQ(decimal_exponent_of(Single{0x501502F8}), 10);  // just below 1E10
    EXPECT_EQ(decimal_exponent_of(Single{0x2EDBE6FF}), -9);  // the Single above 1E-10 ...
    EXPECT_EQ(decimal_exponent_of(Single{0x2EDBE6FE}), -10); // ... and the one below it
    EXPECT_EQ(decimal_exponent_of(Single{0x7F7FFFFF}), 39);
    EXPECT_EQ(decimal_exponent_of(Single{0x00000001}), -44);
}

TEST_P(NumberDisplay, RandomValuesShowTheirExactSevenDigitRounding) {
    // The check itself tells a digit off in the last place, an eighth digit
    // and a wrong decade: 0.1 (3DCCCCCDh, .1000000015) and 1/3 (3EAAAAABh).
    EXPECT_TRUE(is_exact_seven_digit_rounding(0x3DCCCCCD, " .1"));
    EXPECT_FALSE(is_exact_seven_digit_rounding(0x3DCCCCCD, " .1000001"));
    EXPECT_FALSE(is_exact_seven_digit_rounding(0x3EAAAAAB, " .33333333"));
    EXPECT_FALSE(is_exact_seven_digit_rounding(0x3EAAAAAB, " 3.333333"));
    EXPECT_TRUE(is_exact_seven_digit_rounding(0x3EAAAAAB, " .3333333"));
    // Bit patterns spread over every binade, both signs.
    std::mt19937 random(2024);
    for (int i = 0; i < 2000; ++i) {
        uint32_t bits = static_cast<uint32_t>(random());
        if ((bits & 0x7F800000) == 0x7F800000) continue;
        ASSERT_TRUE(is_exact_seven_digit_rounding(bits, format_single(Single{bits})));
    }
}

// The bit patterns the route tests run: both ends of every form and decade
// edge the layout and the chain meet, and random ones of every binade.
std::vector<uint32_t> route_samples() {
    std::vector<uint32_t> bits = {0x00000001, 0x007FFFFF, 0x00800000, 0x24E69594, 0x3DCCCCCC, 0x3DCCCCCD,
                                  0x3F7FFFFF, 0x3F800000, 0x40000000, 0x40400000, 0x4CBEBC1F, 0x4CBEBC20,
                                  0x4B189680, 0x4B18967F, 0x42360889, 0x7F7FFFFF};
    std::mt19937 random(33);
    for (int i = 0; i < 20000; ++i) bits.push_back(static_cast<uint32_t>(random()) % 0x7F800000);
    // Small odd multiples of powers of two, whose products may be exact.
    for (uint32_t odd : {1u, 3u, 5u, 7u, 9u})
        for (int e = -30; e <= 60; ++e) {
            float v = std::ldexp(static_cast<float>(odd), e);
            uint32_t b;
            std::memcpy(&b, &v, sizeof b);
            bits.push_back(b);
        }
    return bits;
}

TEST_P(NumberDisplay, ProductsInIntegersAreTheUnits) {
    // The fraction, the decade and the precision exception, against the
    // unit's own products.
    for (uint32_t bits : route_samples()) {
        reset_arithmetic();
        BiasedFraction unit = biased_fraction(bits);
        uint16_t unit_flags = arithmetic_flags();
        uint16_t flags = 0xFFFF;
        BiasedFraction integers = biased_fraction_in_integers(bits, decimal_exponent_of(Single{bits}), flags);
        ASSERT_TRUE(integers.fraction == unit.fraction) << std::hex << bits;
        ASSERT_EQ(integers.k, unit.k) << std::hex << bits;
        ASSERT_EQ(flags, unit_flags) << std::hex << bits;
    }
}

TEST_P(NumberDisplay, ShownTextLeavesTheUnitsFlags) {
    struct Flagged {
        uint32_t bits;
        bool precision;  // the products' precision exception
    };
    // clang-format off
    // bits        precision    value
    constexpr Flagged cases[] = {
        {0x3F000000, false},    // .5: already in [0.1, 1), no product
        {0x40000000, false},    // 2 x 10^-1: the factor's significand shifted, exact
        {0x41000000, false},    // 8
        {0x41800000, false},    // 16 x 10^-2
        {0x40400000, true},     // 3
        {0x40A00000, true},     // 5
        {0x42360889, true},     // 45.50834
        {0x3A83126F, false},    // .001 x 10^2: products of exact powers
        {0x60AD78EC, true},     // 1E+20
        {0x00000001, true},     // the smallest subnormal
    };
    // clang-format on
    for (const Flagged& c : cases) {
        reset_arithmetic();
        format_single(Single{c.bits});
        EXPECT_EQ((arithmetic_flags() & x87_flag::precision) != 0, c.precision) << std::hex << c.bits;
    }
    // Under any word the flags are the unit's own steps'.
    for (uint32_t bits : route_samples()) {
        reset_arithmetic();
        biased_fraction(bits);
        uint16_t unit_flags = arithmetic_flags();
        reset_arithmetic();
        format_single(Single{bits});
        ASSERT_EQ(arithmetic_flags(), unit_flags) << std::hex << bits;
    }
}

TEST_P(NumberDisplay, CallersRoundingOrPrecisionChangesNoDigit) {
    // A word that rounds toward zero at 24 bits takes the route through the
    // unit; the text is the same and the word is given back.
    constexpr ArithmeticControl truncating = 0x1C3F;
    for (uint32_t bits : route_samples()) {
        set_arithmetic_control(start_control_word);
        std::string shown = format_single(Single{bits});
        set_arithmetic_control(truncating);
        ASSERT_EQ(format_single(Single{bits}), shown) << std::hex << bits;
        ASSERT_EQ(arithmetic_control(), truncating);
    }
}

TEST_P(NumberDisplay, ShownTextIsTheLayoutOfTheRoundedSixteenDigits) {
    // format_single reads only the first 8 of the 16 digits; the public steps
    // give the same text, also where the 8th digit is 0 and a later one is
    // not, and around the carries and decades.
    std::mt19937 random(7);
    auto by_steps = [](uint32_t bits) {
        DecimalForm form = to_decimal_form(Single{bits});
        round_decimal_form(form, 7);
        return layout_text(form);
    };
    const uint32_t edges[] = {0x00000000, 0x80000000, 0x00000001, 0x007FFFFF, 0x00800000, 0x3F800000, 0x4B189680,
                              0x4B18967F, 0x3DCCCCCD, 0x7F7FFFFF, 0x7F800000, 0xFFC00000, 0x7FC00001, 0x49742400};
    for (uint32_t bits : edges) EXPECT_EQ(format_single(Single{bits}), by_steps(bits)) << std::hex << bits;
    for (int i = 0; i < 20000; ++i) {
        uint32_t bits = static_cast<uint32_t>(random());
        ASSERT_EQ(format_single(Single{bits}), by_steps(bits)) << std::hex << bits;
    }
}

}  // namespace
