// The chain of table products and the two stores, in integer arithmetic.
//
// A finite positive value is held as a significand s with bit 63 set and an
// exponent e: s x 2^(e - 63). The chain's values never leave the range of
// the 80-bit format (M >= 1 and 10^-346 x 1 is about 2^-1150), so each
// product is a plain 64 x 64-bit multiplication rounded to nearest, ties to
// even, at 64 bits.
#include "decimal/integer_scaling.h"

#include <algorithm>
#include <bit>

#include "arithmetic/values.h"
#include "decimal/powers_of_ten.h"

namespace {

constexpr uint64_t top_bit = uint64_t{1} << 63;

struct Value {
    uint64_t significand;
    int32_t exponent;
};

// x times one table factor, rounded at 64 bits; `inexact` collects the bits
// that the rounding dropped.
inline Value multiply(Value x, const ExtendedReal& factor, uint64_t& inexact) {
    Unsigned128 product = Unsigned128{x.significand} * factor.significand;
    uint64_t high = static_cast<uint64_t>(product >> 64);
    uint64_t low = static_cast<uint64_t>(product);
    int32_t exponent = x.exponent + (static_cast<int32_t>(factor.sign_exponent) - extended_bias) + 1;
    // The product of two significands lies in [2^126, 2^128): at most one
    // bit to shift.
    uint64_t short_by_one = (high >> 63) ^ 1;
    high = (high << short_by_one) | ((low >> 63) & short_by_one);
    low <<= short_by_one;
    exponent -= static_cast<int32_t>(short_by_one);
    inexact |= low;
    // Round to nearest, ties to even; a carry out of the significand makes
    // it 2^64, one binade up.
    uint64_t up = (low >> 63) & (static_cast<uint64_t>((low << 1) != 0) | (high & 1));
    high += up;
    uint64_t carried = static_cast<uint64_t>(high == 0 && up != 0);
    high |= carried << 63;
    exponent += static_cast<int32_t>(carried);
    return {high, exponent};
}

// s x 2^(e - 63) rounded to `precision` bits with gradual underflow below
// 2^min_exponent, to nearest, ties to even; the result's significand is
// returned as an integer of at most `precision` bits (bit precision - 1 set
// for a normal result) with the exponent of its leading place in `exponent`.
// Tiny means below 2^min_exponent after rounding with an unbounded exponent,
// as the x87 judges it.
struct Cut {
    uint64_t kept;
    int32_t exponent;
    bool inexact;
    bool tiny;
};

inline Cut round_binary(Value x, int precision, int32_t min_exponent) {
    int dropped = 64 - precision;
    int32_t exponent = x.exponent;
    bool tiny = exponent < min_exponent;
    if (exponent == min_exponent - 1) {
        // Just below: rounding might carry it up to 2^min_exponent.
        uint64_t all_ones = ~uint64_t{0} >> dropped;
        uint64_t half = uint64_t{1} << (dropped - 1);
        uint64_t below = x.significand & ((uint64_t{1} << dropped) - 1);
        uint64_t kept = x.significand >> dropped;
        bool up = below > half || (below == half && (kept & 1));
        if (up && kept == all_ones) tiny = false;
    }
    int32_t shift = dropped;
    if (exponent < min_exponent) {
        // 65 stands for every shift beyond 64.
        shift = std::min<int32_t>(dropped + (min_exponent - exponent), 65);
        exponent = min_exponent;
    }
    uint64_t kept, below, half;
    if (shift >= 64) {
        // Everything below the last place. At 64 the value is at least half
        // a unit (bit 63 is set), beyond it less than half.
        kept = 0;
        below = shift == 64 ? x.significand : 1;
        half = shift == 64 ? top_bit : 2;
    } else {
        kept = x.significand >> shift;
        below = x.significand & ((uint64_t{1} << shift) - 1);
        half = uint64_t{1} << (shift - 1);
    }
    bool up = below > half || (below == half && (kept & 1));
    kept += up;
    if (kept >> precision) {
        kept >>= 1;
        ++exponent;
    }
    return {kept, exponent, below != 0, tiny};
}

inline uint16_t flags_of(const Cut& c) {
    uint16_t flags = c.inexact ? x87_flag::precision : 0;
    if (c.inexact && c.tiny) flags |= x87_flag::underflow;
    return flags;
}

// A normal result keeps bit precision - 1 in `kept`; a subnormal one does
// not and has the exponent of the smallest normal.
inline uint64_t pack(const Cut& c, int precision, int32_t bias) {
    uint64_t fraction_mask = (uint64_t{1} << (precision - 1)) - 1;
    if (!(c.kept >> (precision - 1))) return c.kept;
    return (static_cast<uint64_t>(c.exponent + bias) << (precision - 1)) | (c.kept & fraction_mask);
}

// The largest finite double, 2^1024 - 2^971: the chain's limit.
constexpr Value largest_double = {0xFFFFFFFFFFFFF800, 1023};

}  // namespace

ScaledDouble scale_to_double(uint64_t m, int k) {
    int shift = std::countl_zero(m);
    Value x = {m << shift, 63 - shift};
    // One factor per octal digit of |k|; a zero digit gives the factor 1.
    const ChainFactors& factors = chain_factors[k < 0 ? 1 : 0];
    unsigned magnitude = static_cast<unsigned>(k < 0 ? -k : k);
    uint64_t inexact = 0;
    x = multiply(x, factors[0][magnitude & 7], inexact);
    x = multiply(x, factors[1][(magnitude >> 3) & 7], inexact);
    x = multiply(x, factors[2][(magnitude >> 6) & 7], inexact);

    ScaledDouble result;
    result.flags = inexact != 0 ? x87_flag::precision : 0;
    if (x.exponent > largest_double.exponent ||
        (x.exponent == largest_double.exponent && x.significand >= largest_double.significand)) {
        result.overflow = true;
        return result;
    }
    Cut c = round_binary(x, 53, -1022);
    result.flags |= flags_of(c);
    result.bits = pack(c, 53, 1023);
    return result;
}

StoredSingle single_of_double(uint64_t bits) {
    StoredSingle result;
    uint64_t sign = bits >> 63;
    uint32_t field = static_cast<uint32_t>(bits >> 52) & 0x7FF;
    uint64_t fraction = bits & 0x000FFFFFFFFFFFFF;
    if (field == 0x7FF) {
        result.overflow = true;  // not a finite value: the unit's store
        return result;
    }
    if (field == 0 && fraction == 0) {
        result.bits = static_cast<uint32_t>(sign << 31);
        return result;
    }
    Value x;
    if (field == 0) {
        int shift = std::countl_zero(fraction);
        x = {fraction << shift, -1022 - (shift - 11)};
    } else {
        x = {(fraction | (uint64_t{1} << 52)) << 11, static_cast<int32_t>(field) - 1023};
    }
    Cut c = round_binary(x, 24, -126);
    if (c.exponent > 127) {
        result.overflow = true;
        return result;
    }
    result.flags = flags_of(c);
    result.bits = static_cast<uint32_t>(pack(c, 24, 127)) | static_cast<uint32_t>(sign << 31);
    return result;
}

