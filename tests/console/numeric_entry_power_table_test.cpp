#include <gtest/gtest.h>

#include <vector>

#include "console/power_table.h"

namespace {

// A small unsigned big integer, 32-bit limbs, little-endian.
struct Big {
    std::vector<uint64_t> limb;

    static Big of(uint64_t v) {
        Big b;
        b.limb = {v & 0xFFFFFFFF, v >> 32};
        b.trim();
        return b;
    }
    static Big power_of_ten(int n) {
        Big b = of(1);
        for (int i = 0; i < n; ++i) b.multiply(10);
        return b;
    }
    static Big power_of_two(int n) {
        Big b = of(1);
        b.shift_left(n);
        return b;
    }
    void trim() {
        while (!limb.empty() && limb.back() == 0) limb.pop_back();
    }
    void multiply(uint32_t factor) {
        uint64_t carry = 0;
        for (uint64_t& l : limb) {
            uint64_t product = l * factor + carry;
            l = product & 0xFFFFFFFF;
            carry = product >> 32;
        }
        if (carry) limb.push_back(carry);
    }
    void shift_left(int bits) {
        limb.insert(limb.begin(), static_cast<size_t>(bits / 32), 0);
        bits %= 32;
        if (bits == 0) return;
        uint64_t carry = 0;
        for (uint64_t& l : limb) {
            uint64_t shifted = (l << bits) | carry;
            l = shifted & 0xFFFFFFFF;
            carry = shifted >> 32;
        }
        if (carry) limb.push_back(carry);
    }
    Big times(const Big& other) const {
        Big product;
        product.limb.assign(limb.size() + other.limb.size() + 1, 0);
        for (size_t i = 0; i < limb.size(); ++i) {
            uint64_t carry = 0;
            for (size_t j = 0; j < other.limb.size(); ++j) {
                uint64_t t = product.limb[i + j] + limb[i] * other.limb[j] + carry;
                product.limb[i + j] = t & 0xFFFFFFFF;
                carry = t >> 32;
            }
            for (size_t k = i + other.limb.size(); carry; ++k) {
                uint64_t t = product.limb[k] + carry;
                product.limb[k] = t & 0xFFFFFFFF;
                carry = t >> 32;
            }
        }
        product.trim();
        return product;
    }
    friend int compare(const Big& a, const Big& b) {
        if (a.limb.size() != b.limb.size()) return a.limb.size() < b.limb.size() ? -1 : 1;
        for (size_t i = a.limb.size(); i-- > 0;)
            if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
        return 0;
    }
    // |a - b|
    friend Big distance(const Big& a, const Big& b) {
        const Big& high = compare(a, b) >= 0 ? a : b;
        const Big& low = compare(a, b) >= 0 ? b : a;
        Big d = high;
        int64_t borrow = 0;
        for (size_t i = 0; i < d.limb.size(); ++i) {
            int64_t t = static_cast<int64_t>(d.limb[i]) - borrow - (i < low.limb.size() ? static_cast<int64_t>(low.limb[i]) : 0);
            borrow = t < 0;
            d.limb[i] = static_cast<uint64_t>(t + (borrow ? (int64_t{1} << 32) : 0));
        }
        d.trim();
        return d;
    }
};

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

}  // namespace
