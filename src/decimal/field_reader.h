// The reader of numeric entry: one field of an entry line to one record,
// before any arithmetic.
//
// A field is: blanks, a number, an optional suffix (! # % &), blanks, and a
// terminator (a comma between fields, the line's 0 byte after the last).
// A decimal number is
//     [sign] digits-with-one-point [E|D [sign] digits]
// with blanks allowed anywhere inside it; a radix number is
//     &H [sign] hex-digits    &O [sign] octal-digits    & [sign] octal-digits
// with no blank inside. A number is never read past 255 characters from its
// start.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "decimal/powers_of_ten.h"

// The decimal reading keeps this many significant digits; M is them padded
// to exactly this many.
constexpr int significant_digits = 18;

// 10^n for n = 0..18.
constexpr std::array<uint64_t, 19> integer_powers_of_ten = [] {
    std::array<uint64_t, 19> table{};
    table[0] = 1;
    for (size_t n = 1; n < table.size(); ++n) table[n] = table[n - 1] * 10;
    return table;
}();

// The number of decimal digits of n (0 for 0): from its bit width, which
// fixes it to one of two counts (log10(2) is about 1233 / 4096), the table
// telling which.
constexpr int decimal_digit_count(uint64_t n) {
    int guess = (static_cast<int>(std::bit_width(n)) * 1233) >> 12;
    return guess + (n >= integer_powers_of_ten[static_cast<size_t>(guess)] ? 1 : 0);
}

// What one field's text says, read once.
struct FieldRecord {
    // The number: its radix, 10, 8 (&O, or & alone) or 16 (&H), and its sign.
    uint8_t radix = 10;
    bool minus_sign = false;
    bool plain_integer = false;     // radix 10: digits, and no point or exponent letter
    bool int_fits_32_bits = false;  // radix 10: those digits are below 2^32
    bool too_wide = false;          // radix 8 and 16: the digits need more than 32 bits
    // The suffix passed over after the number, or 0 for none.
    uint8_t suffix = 0;
    // The byte after the field's blanks: ',' or 0 for a field that ends as
    // a field should, anything else for one that does not.
    uint8_t terminator = 0;
    // Radix 10: the first 18 significant digits as an integer (all of a
    // plain integer's that fit); the value is digits x 10^digit_power, the
    // typed exponent (saturated at 32767) included. M is the digits padded
    // to 18 (m()), and k the power that goes with it, clamped to
    // lowest_power..highest_power (k()).
    // Radix 8 and 16: the magnitude of the digits, unless too_wide.
    int32_t digit_power = 0;
    uint64_t digits = 0;
    // After the number (radix 10: also after the blanks it passed over).
    size_t number_end = 0;
    size_t terminator_position = 0;

    bool non_zero() const { return digits != 0; }
    uint64_t m() const { return digits * integer_powers_of_ten[static_cast<size_t>(padding())]; }
    int k() const { return std::clamp(digit_power - padding(), lowest_power, highest_power); }
    // The zeros that pad the digits to 18.
    int padding() const { return significant_digits - decimal_digit_count(digits); }

    friend bool operator==(const FieldRecord&, const FieldRecord&) = default;
};

// Reads the field of the 0-ended `line` that starts at `position`. Pure: no
// arithmetic, no state; a field that the conversion will refuse is read all
// the same (field_conversion.h says which are).
FieldRecord read_field(const uint8_t* line, size_t position);

// Only the number at `position` (no blanks before it, no radix prefix): the
// record's number part and number_end; the field part is left unset.
FieldRecord read_number(const uint8_t* line, size_t position, int radix);
