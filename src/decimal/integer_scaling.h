// The decimal conversion of a typed number in integer arithmetic: M x 10^k by
// the power table's chain, each product rounded to a 64-bit significand as
// the arithmetic unit rounds it, then to a double, then stored as a Single;
// and a quick way to the Single that one truncated product decides.
//
// Each step also gives the exceptions the unit would raise for it (the x87
// flag bits: precision, underflow); the caller hands them to the unit.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "arithmetic/values.h"
#include "decimal/powers_of_ten.h"

// M x 10^k rounded to a double (no sign), as the unit's chain of table
// products at 64 bits followed by the store to a double gives it, with
// 0 < M < 2^63 and lowest_power <= k <= highest_power.
// `overflow` when the chain's product reaches the largest finite double;
// `bits` is then not set.
struct ScaledDouble {
    uint64_t bits = 0;
    uint16_t flags = 0;
    bool overflow = false;
};
ScaledDouble scale_to_double(uint64_t m, int k);

// The store of a double as a Single under round to nearest, with gradual
// underflow. `overflow` when the rounded magnitude reaches 2^128: the unit's
// own store then decides (its fault, or its masked response).
struct StoredSingle {
    uint32_t bits = 0;
    uint16_t flags = 0;
    bool overflow = false;
};
StoredSingle single_of_double(uint64_t bits);

// The Single (no sign) that scale_to_double(m, k) followed by
// single_of_double stores, found from one truncated product against a table
// of powers of ten when that product lies far enough from every midpoint
// between two Singles, and when the Single is a normal one. The exceptions
// are then always precision alone (near a Single, the chain's first product
// tells). False when the product cannot tell: the chain decides.

// The truncated product a = m x 10^k (cut twice, so a <= m x 10^k < a + 3
// units of its last place) against what the chain and the two stores give:
//   - the chain's value c: three table factors rounded to nearest at 64
//     bits and three products rounded so, each within 2^-64 of its value,
//     so |c - m x 10^k| < 6.001 units;
//   - the double d rounded from c: within half a double unit, 2^10 units
//     of the 64-bit product, as long as c stays in a's binade.
// So |d - a| < 1034 units. Each Single is 2^40 units from the next, with
// the midpoint between them 2^39 from both. When a lies more than `margin`
// units (about twice the deviation) from every midpoint, d lies on a's side
// of the same midpoints, so the Single stored from d is a's rounded to
// nearest.
//   - Far from every Single too, d is none, so the store is inexact.
//   - Near one (the entry is about a Single, an integer typed as such), d
//     may be exactly that Single, and whether anything was inexact depends
//     on the chain: its first product decides when it is inexact; when it
//     is exact the product cannot tell.
namespace integer_scaling {

// Whether the chain's first product, M times the factor of the lowest
// non-zero octal digit of |k| (the zero digits below it give the exact
// factor 1), drops any bit. With k = 0 there is no factor: false.
inline bool first_product_inexact(uint64_t significand, int k) {
    unsigned magnitude = static_cast<unsigned>(k < 0 ? -k : k);
    int position = (magnitude & 7) != 0 ? 0 : (magnitude & 070) != 0 ? 1 : 2;
    unsigned digit = (magnitude >> (3 * position)) & 7;
    const ExtendedReal& factor = chain_factors[k < 0 ? 1 : 0][static_cast<size_t>(position)][digit];
    Unsigned128 first = Unsigned128{significand} * factor.significand;
    return (static_cast<uint64_t>(first) << static_cast<int>((first >> 127) ^ 1)) != 0;
}

// The same told from the digits and their power alone, without the
// product, where it is sure: fewer than 17 digits are padded to M with
// j >= 2 zeros, so M's odd part holds 5^j, at least 5 significant bits, and
// with digit_power at most 1 the power k = digit_power - j is negative, so
// the first factor is a reciprocal power, whose significand has at least 62
// significant bits (it ends in at most two zero bits: powers_of_ten.cpp
// checks that). Their exact product has at least 66, more than 64 can hold.
inline bool first_product_surely_inexact(uint64_t digits, int digit_power) {
    constexpr uint64_t digits_padded_twice = 10'000'000'000'000'000;  // 10^16
    return digits < digits_padded_twice && digit_power <= 1;
}

}  // namespace integer_scaling

// What one truncated product tells of the value n x 10^k (0 < n < 2^63,
// lowest_power <= k <= highest_power, any form of the
// value: the bounds above hold for it as they do for M x 10^k).
enum class QuickSingle {
    Undecided,   // near a midpoint, or not a normal Single: the chain decides
    Decided,     // `bits` is the Single, with precision alone
    NearSingle,  // `bits` is the Single if the chain's first product is inexact
};
inline QuickSingle quick_single_of_value(uint64_t n, int k, uint32_t& bits) {
    constexpr uint64_t margin = 2048;
    constexpr uint64_t low_mask = (uint64_t{1} << 40) - 1;
    constexpr uint64_t half = uint64_t{1} << 39;
    const TruncatedPower& power = truncated_power_of_ten(k);
    int shift = std::countl_zero(n);
    Unsigned128 product = Unsigned128{n << shift} * power.significand;
    // At most one bit to shift, taken from below.
    uint64_t product_high = static_cast<uint64_t>(product >> 64);
    uint64_t product_low = static_cast<uint64_t>(product);
    int short_by_one = static_cast<int>((product_high >> 63) ^ 1);
    uint64_t high = short_by_one ? (product_high << 1) | (product_low >> 63) : product_high;
    int32_t exponent = (63 - shift) + power.exponent + 1 - short_by_one;
    uint64_t low = high & low_mask;
    // More than `margin` from the midpoint either way: below it the
    // difference wraps round to a large number.
    bool off_midpoint = low - (half - margin) > 2 * margin;
    bool near_single = low - margin >= low_mask + 1 - 2 * margin;
    // Rounded to nearest: up when the first bit below is set (a lies off the
    // midpoint). A carry out of the 24 bits moves into the exponent field by
    // itself. Normal Singles only: not below 2^-126, and not up to the
    // infinity pattern.
    uint64_t kept = (high >> 40) + ((high >> 39) & 1);
    uint64_t packed = (static_cast<uint64_t>(exponent + 127) << 23) + kept - (uint64_t{1} << 23);
    bool normal = exponent >= -126 && packed < single_field::exponent;
    if (!off_midpoint || !normal) return QuickSingle::Undecided;
    bits = static_cast<uint32_t>(packed);
    return near_single ? QuickSingle::NearSingle : QuickSingle::Decided;
}

inline bool quick_single_of_decimal(uint64_t m, int k, uint32_t& bits) {
    QuickSingle quick = quick_single_of_value(m, k, bits);
    if (quick == QuickSingle::NearSingle) [[unlikely]]
        return integer_scaling::first_product_inexact(m << std::countl_zero(m), k);
    return quick == QuickSingle::Decided;
}

// The same for a plain integer n (1 <= n < 2^32, so at most 10 digits)
// typed as such: M is n followed by j >= 8 zeros and k = -j. The chain's
// value lies within 2^-61 n of n, so the double is n itself and the Single
// is n rounded to 24 bits. Its first product is always inexact
// (integer_scaling::first_product_surely_inexact: j >= 8 and k < 0). The
// exceptions are precision alone.
inline uint32_t single_of_plain_integer(uint32_t n) {
    int exponent = std::bit_width(n) - 1;
    // Up to 24 bits exact.
    if (n < (uint32_t{1} << 24)) [[likely]]
        return static_cast<uint32_t>((exponent + 127) << 23) + ((n << (23 - exponent)) - (uint32_t{1} << 23));
    // Above, round to nearest, ties to even.
    int shift = exponent > 23 ? exponent - 23 : 0;
    uint64_t kept = uint64_t{n} >> shift;
    uint64_t below = uint64_t{n} & ((uint64_t{1} << shift) - 1);
    uint64_t half = (uint64_t{1} << shift) >> 1;
    kept += below > half || (below == half && shift != 0 && (kept & 1));
    kept <<= exponent < 23 ? 23 - exponent : 0;
    // A carry out of the 24 bits moves into the exponent field by itself.
    return static_cast<uint32_t>((static_cast<uint64_t>(exponent + 127) << 23) + kept - (uint64_t{1} << 23));
}
