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

// Every form of a field, step by step: what read_field gives when the field
// is not in the usual form (below). Out of line.
FieldRecord read_field_in_full(const uint8_t* line, size_t position);
// The same for the field that is the `length` bytes at `text`, read as the
// 0-ended line of those bytes would be.
FieldRecord read_field_of_bytes_in_full(const uint8_t* text, size_t length);

// Only the number at `position` (no blanks before it, no radix prefix): the
// record's number part and number_end; the field part is left unset.
FieldRecord read_number(const uint8_t* line, size_t position, int radix);

// The usual form in one pass, inline so that a caller's record can live in
// registers: a sign, at most 18 digits (leading zeros included) with at most
// one point, an exponent of at most 4 digits, and no blank or second point
// after it. The digits are read as one integer n, so the value is n x
// 10^-(digits after the point) x 10^exponent; n's own digit count gives M
// and k. Such a number is far shorter than the scan limit (255 characters)
// and its exponent far below the saturation (32767), so neither is watched.
// Anything else (a blank, more digits, a longer exponent, a number without
// digits, a second point) is left to the full reading: false. With
// `whole_field` the field's terminator must follow the number at once (and
// is set): that also tells the number is over.
namespace usual_field {

// Where the text ends: at the line's 0 byte, or after a count of bytes with
// a 0 byte taken to stand after them (never read past them).
struct ZeroEnded {
    uint8_t at(const uint8_t* p) const { return *p; }
};
struct Counted {
    const uint8_t* end;
    uint8_t at(const uint8_t* p) const { return p < end ? *p : uint8_t{0}; }
};

// The digits from p on into `value` (value x 10 + digit each); p is left on
// the first byte that is no digit. The subtraction makes every byte below
// "0" a large unsigned number, so one comparison tells a digit.
template <typename Text>
[[gnu::always_inline]] inline const uint8_t* read_digits(Text text, const uint8_t* p, uint64_t& value) {
    for (unsigned d; (d = static_cast<unsigned>(text.at(p)) - '0') < 10; ++p) value = value * 10 + d;
    return p;
}

// E or D in either case; a blank inside a number (carriage return too).
inline bool is_exponent_letter(uint8_t c) { return (c | 0x20) == 'e' || (c | 0x20) == 'd'; }
inline bool is_number_blank(uint8_t c) { return c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D; }

template <bool whole_field, typename Text>
[[gnu::always_inline]] inline bool read_decimal(Text text, const uint8_t* line, size_t position, FieldRecord& t) {
    const uint8_t* p = line + position;
    uint8_t sign = text.at(p);
    t.minus_sign = sign == '-';
    p += (sign == '+') | (sign == '-');
    uint64_t n = 0;
    const uint8_t* digits = p;
    p = read_digits(text, p, n);
    bool point = text.at(p) == '.';
    const uint8_t* fraction = point ? p + 1 : p;
    if (point) p = read_digits(text, fraction, n);
    int fraction_digits = point ? static_cast<int>(p - fraction) : 0;
    int digit_count = static_cast<int>(p - digits) - (point ? 1 : 0);
    bool digits_in_range = static_cast<unsigned>(digit_count - 1) < significant_digits;  // 1 to 18
    if (!digits_in_range || (!whole_field && text.at(p) == '.')) [[unlikely]]
        return false;
    constexpr int most_exponent_digits = 4;
    int exponent = 0;
    bool letter = is_exponent_letter(text.at(p));
    if (letter) {
        ++p;
        uint8_t exponent_sign = text.at(p);
        bool negative = exponent_sign == '-';
        p += (exponent_sign == '+') | (exponent_sign == '-');
        uint64_t e = 0;
        const uint8_t* exponent_digits = p;
        p = read_digits(text, p, e);
        if (p - exponent_digits > most_exponent_digits) [[unlikely]]
            return false;
        exponent = negative ? -static_cast<int>(e) : static_cast<int>(e);
    }
    uint8_t after = text.at(p);
    bool over = whole_field ? after == 0 || after == ',' : !is_number_blank(after);
    if (!over) [[unlikely]]
        return false;
    t.number_end = static_cast<size_t>(p - line);
    if constexpr (whole_field) {
        t.terminator = after;
        t.terminator_position = t.number_end;
    }
    t.plain_integer = !(point | letter);
    // At most 18 digits: n below 2^32 has at most 10 significant ones.
    t.int_fits_32_bits = n <= UINT32_MAX;
    t.digits = n;
    t.digit_power = exponent - fraction_digits;
    return true;
}

}  // namespace usual_field

// Reads the field of the 0-ended `line` that starts at `position`. Pure: no
// arithmetic, no state; a field that the conversion will refuse is read all
// the same (field_conversion.h says which are).
inline FieldRecord read_field(const uint8_t* line, size_t position) {
    FieldRecord r;
    if (usual_field::read_decimal<true>(usual_field::ZeroEnded{}, line, position, r)) [[likely]]
        return r;
    return read_field_in_full(line, position);
}

// The field that is the `length` bytes at `text` (a cell of a row, say), as
// read_field reads the 0-ended line of those bytes, without the copy; no
// byte after them is read.
inline FieldRecord read_field_of_bytes(const uint8_t* text, size_t length) {
    FieldRecord r;
    if (usual_field::read_decimal<true>(usual_field::Counted{text + length}, text, 0, r)) [[likely]]
        return r;
    return read_field_of_bytes_in_full(text, length);
}
