// The value types of the arithmetic unit and the layout of its control and
// status words: what the unit's interface, the two engines and the decimal
// conversions share.
#pragma once

#include <cstdint>

// IEEE 754 binary32, as stored in the program's variables.
struct Single {
    uint32_t bits = 0;
    friend bool operator==(const Single&, const Single&) = default;
};

// The fields of a Single's bits:
//   bit 31      sign
//   bits 23-30  exponent, biased by 127 (all ones: infinity or NaN)
//   bits 0-22   fraction (the integer bit is implicit)
namespace single_field {
constexpr uint32_t sign = 0x80000000;
constexpr uint32_t exponent = 0x7F800000;
constexpr uint32_t fraction = 0x007FFFFF;
constexpr uint32_t integer_bit = 0x00800000;  // a normal value's implicit 1, placed above the fraction
constexpr int fraction_bits = 23;
constexpr int bias = 127;
}  // namespace single_field

// The x87 80-bit format: explicit integer bit, 15-bit exponent biased by
// 16383, sign in bit 15 of sign_exponent. In memory this is exactly the
// 10-byte x87 layout (significand first, little-endian).
struct ExtendedReal {
    uint64_t significand = 0;
    uint16_t sign_exponent = 0;
    friend bool operator==(const ExtendedReal&, const ExtendedReal&) = default;
};

// The x87 control word:
//   bits 0-5   exception masks (the x87_flag bits below; 1 = masked)
//   bits 8-9   precision control: 00 24 bits, 10 53 bits, 11 64 bits
//   bits 10-11 rounding control: 00 nearest-even, 01 down, 10 up, 11 chop
//   bit 12     infinity control (no effect on a 387 or later)
using ArithmeticControl = uint16_t;
constexpr ArithmeticControl start_control_word = 0x1332;

// x87 status word exception flags (and control word mask bits).
namespace x87_flag {
constexpr uint16_t invalid = 0x01;
constexpr uint16_t denormal = 0x02;
constexpr uint16_t zero_divide = 0x04;
constexpr uint16_t overflow = 0x08;
constexpr uint16_t underflow = 0x10;
constexpr uint16_t precision = 0x20;
constexpr uint16_t all = 0x3F;
}  // namespace x87_flag

namespace x87_control {
constexpr uint16_t precision_mask = 0x0300;
constexpr uint16_t precision_24 = 0x0000;
constexpr uint16_t precision_53 = 0x0200;
constexpr uint16_t precision_64 = 0x0300;
constexpr uint16_t rounding_mask = 0x0C00;
constexpr uint16_t round_nearest = 0x0000;
constexpr uint16_t round_down = 0x0400;
constexpr uint16_t round_up = 0x0800;
constexpr uint16_t round_chop = 0x0C00;
constexpr uint16_t infinity_affine = 0x1000;
}  // namespace x87_control

// The exact product of two 64-bit significands, for the software engine and
// the decimal conversions' integer steps (a compiler extension of gcc and
// clang).
__extension__ typedef unsigned __int128 Unsigned128;

// The two arithmetic engines (see x87_engines.h).
enum class EngineKind { Hardware, Software };

// The bias of the 80-bit format's exponent field.
constexpr int extended_bias = 16383;

// a >= b for two non-negative values, finite or not: the order of their
// (sign and exponent, significand) pairs, which is the order of the
// magnitudes.
constexpr bool extended_at_least(ExtendedReal a, ExtendedReal b) {
    if (a.sign_exponent != b.sign_exponent) return a.sign_exponent > b.sign_exponent;
    return a.significand >= b.significand;
}
