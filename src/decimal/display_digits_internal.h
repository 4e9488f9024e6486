// The steps of the number display's digits (format_single), for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "decimal/display_digits.h"

// A decimal representation: the magnitude is D x 10^exponent, D the digit
// string read as an integer. For an infinity or a NaN the digits are one of
// "1#INF", "1#NAN", "1#IND" with the exponent -4, so that the layout puts
// the point after the first character.
struct DecimalForm {
    static constexpr int max_digits = 16;
    char sign = ' ';  // '-' for a non-zero value with the sign bit set
    uint8_t count = 0;
    char digits[max_digits] = {};
    int16_t exponent = 0;  // q: the power of ten of the last digit

    std::string_view digit_text() const { return {digits, count}; }
};

// k with 10^(k-1) <= |value| < 10^k, for a finite non-zero Single.
int decimal_exponent_of(Single value);

// Step 1, decode: for zero and the special values their whole form. For a
// finite non-zero value only the sign is set, and false is given.
bool settle_special(Single value, DecimalForm& form);

// Step 2, scale, for a finite non-zero magnitude: y = m x 10^-k with
// 0.1 <= y < 1 as a fraction of 72 bits, 922 x 2^-64 added. Its decimal
// digits are the digits of the value, truncated; the last digit shown is of
// 10^(k - n). On the unit, under ConversionControl.
struct BiasedFraction {
    Unsigned128 fraction = 0;  // y x 2^72 plus the bias
    int k = 0;
};
BiasedFraction biased_fraction(uint32_t magnitude);
// The same in integers, from k = decimal_exponent_of(magnitude): bit for
// bit what the unit's products give at 64 bits to nearest, without the
// unit; `flags` gets the exceptions they would raise (precision, or none)
// for the caller to hand over.
BiasedFraction biased_fraction_in_integers(uint32_t magnitude, int k, uint16_t& flags);

// The layout of a digit string (zero and the special values): the sign
// character followed by the plain or the exponent form, into `text` (room
// for display_text_capacity characters); gives its length.
size_t layout_decimal_form(const DecimalForm& form, char* text);
