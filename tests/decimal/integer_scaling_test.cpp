// The decimal conversion in integer arithmetic against the arithmetic unit
// running the same steps, value and exceptions, on both engines; the quick
// way to the Single against the two; the truncated powers against exact
// ones.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "arithmetic/fused_operations.h"
#include "decimal/conversion_control.h"
#include "decimal/powers_of_ten.h"
#include "decimal/integer_scaling.h"
#include "support/number_fixtures.h"
#include "support/exact_reference.h"

namespace {

using Big = exact::Natural;

constexpr ExtendedReal largest_double = {0xFFFFFFFFFFFFF800, 0x43FE};
constexpr uint64_t lowest_m = 100000000000000000;  // 10^17
constexpr uint64_t m_span = 900000000000000000;    // M < 10^18

struct Scaling {
    uint64_t m;
    int k;
};

// What the unit's chain and store to a double give, with the flags they
// leave (from a clean status word).
ScaledDouble on_the_unit(Scaling s) {
    reset_arithmetic();
    const ExtendedReal* factors[max_chain_factors];
    int count = power_of_ten_factors(s.k, factors);
    ScaledDouble r;
    r.overflow = !fp_multiply_chain_to_double(extended_of_integer(s.m), factors, count, largest_double, r.bits);
    r.flags = arithmetic_flags();
    if (r.overflow) r.bits = 0;
    return r;
}

// M and k of the decimal text of `value` with 18 significant digits, moved
// by `offset` units of the last digit.
Scaling decimal_of(double value, int64_t offset) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17e", value);
    uint64_t m = 0;
    for (const char* p = text; *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') m = m * 10 + static_cast<uint64_t>(*p - '0');
    int exponent = std::atoi(std::strchr(text, 'e') + 1);
    m = static_cast<uint64_t>(static_cast<int64_t>(m) + offset);
    return {m, exponent - 17};
}

// The entries that matter: random M over the whole range of k, the ends of
// k, integers as typed (n x 10^j with k = -j), and M about the midpoints
// between two Singles and between two doubles.
std::vector<Scaling> scalings(uint64_t seed, int count) {
    std::mt19937_64 random(seed);
    std::vector<Scaling> cases = {{lowest_m, -346}, {lowest_m + m_span - 1, -346}, {lowest_m, 314},
                                  {lowest_m + m_span - 1, 290}, {179769313486231570, 291},
                                  {179769313486231580, 291}, {576460752303423488, 0}, {lowest_m, -62},
                                  {100000000000000000, -17}, {100000005960464478, -17},
                                  {340282356779733661, 21}, {340282346638528860, 21}};
    while (static_cast<int>(cases.size()) < count) {
        uint64_t r = random();
        switch (r % 4) {
        case 0:
            cases.push_back({lowest_m + random() % m_span, static_cast<int>(random() % 661) - 346});
            break;
        case 1: {
            // An integer of 1 to 10 digits.
            uint64_t n = 1 + random() % 9999999999;
            int digits = static_cast<int>(std::to_string(n).size());
            uint64_t m = n;
            for (int i = digits; i < 18; ++i) m *= 10;
            cases.push_back({m, digits - 18});
            break;
        }
        case 2: {
            // About a Single's midpoint (its exact value is a double).
            uint32_t bits = static_cast<uint32_t>(random() % 0x7F000000) + 0x00800000;
            double low = static_cast<double>(std::bit_cast<float>(bits));
            double high = static_cast<double>(std::bit_cast<float>(bits + 1));
            int64_t offset = static_cast<int64_t>(random() % 7) - 3;
            cases.push_back(decimal_of(low + (high - low) / 2, random() % 2 ? offset : offset * 1000000));
            break;
        }
        default: {
            // About a Single itself, or a double's midpoint.
            uint64_t bits = 0x3800000000000000 + random() % 0x0FF0000000000000;
            double d = std::bit_cast<double>(bits);
            double next = std::bit_cast<double>(bits + 1);
            int64_t offset = static_cast<int64_t>(random() % 5) - 2;
            if (random() % 2) d = static_cast<double>(static_cast<float>(d));
            else d = d + (next - d) / 2;
            cases.push_back(decimal_of(d, offset));
            break;
        }
        }
    }
    return cases;
}

class EntryScaling : public OnEachEngine {};
INSTANTIATE_ON_BOTH_ENGINES(EntryScaling);

TEST_P(EntryScaling, ChainGivesTheUnitsDoubleAndFlags) {
    for (const Scaling& s : scalings(3, 30000)) {
        ScaledDouble unit = on_the_unit(s);
        ScaledDouble ours = scale_to_double(s.m, s.k);
        ASSERT_EQ(ours.overflow, unit.overflow) << s.m << "E" << s.k;
        ASSERT_EQ(ours.bits, unit.bits) << s.m << "E" << s.k;
        ASSERT_EQ(ours.flags, unit.flags) << s.m << "E" << s.k;
    }
}

TEST_P(EntryScaling, StoreGivesTheUnitsSingleAndFlags) {
    std::mt19937_64 random(9);
    // Ties and the places next to them, the smallest normal and subnormal
    // Singles, subnormal doubles, and the top below the overflow.
    std::vector<uint64_t> doubles = {0x3FF0000010000000, 0x3FF0000030000000, 0x3FF000000FFFFFFF, 0x3810000000000000,
                                     0x380FFFFFF0000000, 0x36A0000000000000, 0x3690000000000000, 0x3690000000000001,
                                     0x0000000000000001, 0x8000000000000000, 0x47EFFFFFCFFFFFFF, 0x47EFFFFFD0000000,
                                     0xC7EFFFFFD0000000, 0x0000000000000000};
    for (int i = 0; i < 20000; ++i) {
        uint64_t r = random();
        uint64_t exponent = 0x300 + random() % 0x1F0;  // 2^-255 .. 2^240
        uint64_t bits = (r & 0x800FFFFFFFFFFFFF) | (exponent << 52);
        if (i % 4 == 0) bits &= ~uint64_t{0x0FFFFFFF};  // half of them ties
        doubles.push_back(i % 50 == 0 ? (r & 0x800FFFFFFFFFFFFF) : bits);
    }
    for (uint64_t bits : doubles) {
        StoredSingle ours = single_of_double(bits);
        double magnitude = std::abs(std::bit_cast<double>(bits));
        // At or beyond 2^128 - 2^103 the unit's store decides (it faults).
        ASSERT_EQ(ours.overflow, magnitude >= 0x1.ffffffp127) << std::hex << bits;
        if (ours.overflow) continue;
        reset_arithmetic();
        Single unit = fp_store_single_of_double(bits);
        ASSERT_EQ(ours.bits, unit.bits) << std::hex << bits;
        ASSERT_EQ(ours.flags, arithmetic_flags()) << std::hex << bits;
    }
}

TEST_P(EntryScaling, QuickSingleIsTheChainsAndDecidesMostEntries) {
    int decided = 0, integers = 0, integers_decided = 0;
    std::vector<Scaling> cases = scalings(4, 60000);
    for (const Scaling& s : cases) {
        ScaledDouble scaled = scale_to_double(s.m, s.k);
        StoredSingle stored = single_of_double(scaled.bits);
        bool integer = s.k < 0 && s.k >= -17 && s.m % 10 == 0 && std::to_string(s.m).find_last_not_of('0') < 10;
        integers += integer;
        uint32_t bits = 0;
        if (!quick_single_of_decimal(s.m, s.k, bits)) continue;
        ++decided;
        integers_decided += integer;
        ASSERT_FALSE(scaled.overflow || stored.overflow) << s.m << "E" << s.k;
        ASSERT_EQ(bits, stored.bits) << s.m << "E" << s.k;
        ASSERT_EQ(scaled.flags | stored.flags, x87_flag::precision) << s.m << "E" << s.k;
    }
    // Most random and integer entries are decided; only those about a
    // midpoint (a quarter of the cases here), outside the normal Singles or
    // with an exact first product go to the chain.
    EXPECT_GT(decided, static_cast<int>(cases.size()) / 2);
    EXPECT_GT(integers_decided, integers * 9 / 10);
}

// 10^k in [S, S + 1) x 2^(e - 63): with both sides scaled to integers,
// S x 2^a <= 10^k x 2^b < (S + 1) x 2^a.
TEST(TruncatedPowers, CutTheExactPowers) {
    for (int k = lowest_power; k <= highest_power; ++k) {
        const TruncatedPower& p = truncated_power_of_ten(k);
        ASSERT_TRUE(p.significand >> 63) << k;
        int scale = p.exponent - 63;  // the entry is S x 2^scale
        Big low = Big::of(p.significand), high = Big::of(p.significand + 1);
        if (p.significand + 1 == 0) high = Big::power_of_two(64);
        Big power;
        if (k >= 0) {
            power = Big::power_of_ten(k);
            if (scale >= 0) {
                low.shift_left(scale);
                high.shift_left(scale);
            } else {
                power.shift_left(-scale);
            }
        } else {
            // S x 2^scale <= 10^k  <=>  S x 10^-k <= 2^-scale.
            power = Big::power_of_two(-scale);
            low = low.times(Big::power_of_ten(-k));
            high = high.times(Big::power_of_ten(-k));
        }
        EXPECT_LE(compare(low, power), 0) << "10^" << k;
        EXPECT_LT(compare(power, high), 0) << "10^" << k;
    }
}

}  // namespace
