// The steps of number display, for tests and tools.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "arithmetic/arithmetic.h"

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

// Up to 16 digits, truncated after the bias 922 x 2^-64 is added.
DecimalForm to_decimal_form(Single value);
// At most `digit_count` significant digits; the next digit alone decides,
// so ties go away from zero.
DecimalForm round_decimal_form(DecimalForm form, int digit_count);
// The sign character followed by the plain or the exponent form.
std::string layout_decimal_form(const DecimalForm& form);

// k with 10^(k-1) <= |value| < 10^k, for a finite non-zero Single.
int decimal_exponent_of(Single value);
