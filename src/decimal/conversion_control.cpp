/*
 * Widens integers, Singles and doubles to the 80-bit format by shifting and rebiasing, and
 * switches the arithmetic control word for the length of a scope. Zero is settled first and an
 * all-ones exponent field goes to the unit's load; other values share one normalizing step. That
 * step never reads the control word, so it gives the same bits inside or outside a
 * ConversionControl.
 */
#include "decimal/conversion_control.h"

#include <bit>

namespace {

// significand x 2^(power - 63), significand != 0: shifted until the integer
// bit is set.
ExtendedReal normalized(uint64_t significand, int power, bool negative) {
    // For the integer 10 the shift is 60 and the power 63 - 60 = 3: 1.25 x 2^3.
    int shift = std::countl_zero(significand);
    return {significand << shift,
            static_cast<uint16_t>((negative ? 0x8000 : 0) | (power - shift + extended_bias))};
}

}  // namespace

ExtendedReal extended_of_integer(uint64_t value) {
    // Zero has no bit to find; the shift would be 64, undefined for this type.
    if (value == 0) return {};
    return normalized(value, 63, false);
}

ExtendedReal extended_of_single(Single value) {
    uint32_t field = (value.bits & single_field::exponent) >> single_field::fraction_bits;
    uint64_t fraction = value.bits & single_field::fraction;
    bool negative = (value.bits & single_field::sign) != 0;
    if (field == 0xFF) return fp_load_single(value);
    if (field == 0 && fraction == 0) return {0, static_cast<uint16_t>(negative ? 0x8000 : 0)};
    // Normal: 1.f x 2^(field - 127); subnormal: 0.f x 2^-126.
    if (field == 0) return normalized(fraction << 40, -126, negative);
    return normalized((fraction | single_field::integer_bit) << 40, static_cast<int>(field) - single_field::bias,
                      negative);
}

ExtendedReal extended_of_double(uint64_t bits) {
    uint32_t field = static_cast<uint32_t>(bits >> 52) & 0x7FF;
    uint64_t fraction = bits & 0x000FFFFFFFFFFFFF;
    bool negative = (bits >> 63) != 0;
    if (field == 0x7FF) return fp_load_double(bits);
    if (field == 0 && fraction == 0) return {0, static_cast<uint16_t>(negative ? 0x8000 : 0)};
    // The smallest subnormal shifts by 52 more, giving 2^-1074.
    if (field == 0) return normalized(fraction << 11, -1022, negative);
    return normalized((fraction | 0x0010000000000000) << 11, static_cast<int>(field) - 1023, negative);
}

ConversionControl::ConversionControl() : saved_(arithmetic_control()) {
    // Rounding control 00: to nearest.
    set_arithmetic_control(static_cast<ArithmeticControl>((saved_ & x87_flag::all) | x87_control::precision_64 |
                                                          x87_control::infinity_affine));
}

// Scopes may nest, each restoring the word it found.
ConversionControl::~ConversionControl() { set_arithmetic_control(saved_); }
