// The reader of numeric entry. A decimal number has two readings of the one
// grammar, filling the same record: the usual form (a sign, at most 18
// significant digits with at most one point, an exponent, no blank) in one
// pass, inline in field_reader.h, and here the full reading, which takes
// every form and gets anything else from the number's first byte on.
#include "decimal/field_reader.h"

#include <vector>

#include "decimal/field_reader_internal.h"

namespace {

// A number is never read past this many characters from its start.
constexpr size_t scan_limit_chars = 255;
constexpr int exponent_saturation = 32767;
// The usual form (field_reader.h) watches neither: a sign, 18 digits, a
// point, an exponent letter and sign and 4 digits stay within both.
static_assert(1 + significant_digits + 1 + 2 + 4 < scan_limit_chars);
static_assert(9999 < exponent_saturation);

// What a byte is between tokens and in a number: one lookup.
namespace byte_kind {
constexpr uint8_t field_blank = 1;      // blanks between tokens
constexpr uint8_t number_blank = 2;     // inside a decimal number a carriage return is one as well
}  // namespace byte_kind
constexpr std::array<uint8_t, 256> byte_kinds = [] {
    std::array<uint8_t, 256> table{};
    for (int c : {0x20, 0x09, 0x0A}) table[static_cast<size_t>(c)] = byte_kind::field_blank | byte_kind::number_blank;
    table[0x0D] = byte_kind::number_blank;
    return table;
}();
bool is_field_blank(uint8_t c) { return byte_kinds[c] & byte_kind::field_blank; }
bool is_number_blank(uint8_t c) { return byte_kinds[c] & byte_kind::number_blank; }
bool is_decimal_digit(uint8_t c) { return c >= '0' && c <= '9'; }
uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

// What a byte is to the decimal scan: one table lookup per byte.
enum class DecimalByte : uint8_t { Other, Digit, Blank, Point };
constexpr std::array<DecimalByte, 256> decimal_bytes = [] {
    std::array<DecimalByte, 256> table{};
    for (int c = '0'; c <= '9'; ++c) table[static_cast<size_t>(c)] = DecimalByte::Digit;
    for (int c : {0x20, 0x09, 0x0A, 0x0D}) table[static_cast<size_t>(c)] = DecimalByte::Blank;
    table['.'] = DecimalByte::Point;
    return table;
}();

// The digit's value in the radix, or -1.
int radix_digit(uint8_t c, int radix) {
    int value = -1;
    if (is_decimal_digit(c)) value = c - '0';
    else if (upper(c) >= 'A' && upper(c) <= 'F') value = upper(c) - 'A' + 10;
    return value < radix ? value : -1;
}

// The line as the scan sees it: the 0 byte at the end, and nothing beyond
// the scan limit.
struct ScanText {
    const uint8_t* line;
    size_t limit;
    uint8_t at(size_t i) const { return i < limit ? line[i] : 0; }
};

// Every form of a decimal number: blanks anywhere, the second point, the
// scan limit.
[[gnu::noinline]] FieldRecord read_decimal_in_full(const uint8_t* line, size_t position) {
    ScanText text{line, position + scan_limit_chars};
    FieldRecord t;
    size_t i = position;
    auto skip_blanks = [&] {
        while (is_number_blank(text.at(i))) ++i;
    };

    // 1. Sign.
    skip_blanks();
    if (text.at(i) == '+' || text.at(i) == '-') {
        t.minus_sign = text.at(i) == '-';
        ++i;
    }

    // 2. Significand: leading zeros skipped, then up to 18 digits kept.
    uint64_t m = 0;
    int collected = 0;
    int digits_before_point = 0;  // from the first non-zero digit on
    int zeros_after_point = 0;    // between the point and the first non-zero digit
    bool point = false;
    bool second_point = false;
    bool any_digit = false;
    auto collect = [&](uint8_t c) {
        if (collected < significant_digits) {
            m = m * 10 + static_cast<unsigned>(c - '0');
            ++collected;
        }
    };
    // 2a. Blanks, zeros and the point up to the first non-zero digit. A
    // second point ends the number; it is part of it only when no digit came
    // before.
    DecimalByte kind;
    for (;; ++i) {
        uint8_t c = text.at(i);
        kind = decimal_bytes[c];
        if (kind == DecimalByte::Blank) continue;
        if (c == '0') {
            any_digit = true;
            zeros_after_point += point;
            continue;
        }
        if (kind == DecimalByte::Point) {
            if (!point) {
                point = true;
                continue;
            }
            if (!any_digit) {
                second_point = true;
                ++i;
            }
        }
        break;
    }
    if (kind == DecimalByte::Digit && !second_point) {
        any_digit = true;
        // 2b. Digits before the point, then 2c. after it; a point in 2c ends
        // the number.
        if (!point) {
            for (;; ++i) {
                uint8_t c = text.at(i);
                kind = decimal_bytes[c];
                if (kind == DecimalByte::Digit) {
                    ++digits_before_point;
                    collect(c);
                    continue;
                }
                if (kind == DecimalByte::Blank) continue;
                if (kind == DecimalByte::Point) {
                    point = true;
                    ++i;
                }
                break;
            }
        }
        if (point) {
            for (;; ++i) {
                uint8_t c = text.at(i);
                kind = decimal_bytes[c];
                if (kind == DecimalByte::Digit) {
                    collect(c);
                    continue;
                }
                if (kind != DecimalByte::Blank) break;
            }
        }
    }
    // The same digits as a plain integer: with no point they are all in M
    // while there are at most 18 of them, and 10 digits already pass 2^32.
    t.int_fits_32_bits = digits_before_point <= 10 && m <= UINT32_MAX;

    // 3. Exponent: E or D, an optional sign, digits (saturating).
    int exponent = 0;
    bool letter = false;
    if (!second_point) {
        skip_blanks();
        uint8_t c = upper(text.at(i));
        if (c == 'E' || c == 'D') {
            letter = true;
            ++i;
            skip_blanks();
            bool negative = false;
            if (text.at(i) == '+' || text.at(i) == '-') {
                negative = text.at(i) == '-';
                ++i;
            }
            for (;;) {
                skip_blanks();
                if (!is_decimal_digit(text.at(i))) break;
                exponent = std::min(exponent * 10 + (text.at(i) - '0'), exponent_saturation);
                ++i;
            }
            if (negative) exponent = -exponent;
        }
    }
    // A number that its second point ended is over: the blanks after it
    // are the field's, not the number's.
    if (!second_point) skip_blanks();
    t.number_end = i;
    t.plain_integer = any_digit && !point && !letter;
    // 4. The digits kept and the power of the last one: the significant
    // digits before the point less the zeros after it place the first
    // digit; digits dropped past 18 lie above the last one kept.
    t.digits = m;
    t.digit_power = exponent + digits_before_point - zeros_after_point - collected;
    return t;
}

// The digits of a radix number: no sign yet read, no blank inside.
void read_radix(const uint8_t* line, size_t position, int radix, FieldRecord& r) {
    ScanText text{line, position + scan_limit_chars};
    size_t i = position;
    if (text.at(i) == '+' || text.at(i) == '-') {
        r.minus_sign = text.at(i) == '-';
        ++i;
    }
    uint64_t n = 0;
    for (int digit = radix_digit(text.at(i), radix); digit >= 0; digit = radix_digit(text.at(i), radix)) {
        ++i;
        if (r.too_wide) continue;
        n = n * static_cast<unsigned>(radix) + static_cast<unsigned>(digit);
        r.too_wide = n > UINT32_MAX;
    }
    r.digits = r.too_wide ? 0 : n;
    r.number_end = i;
}

size_t skip_field_blanks(const uint8_t* line, size_t i) {
    while (is_field_blank(line[i])) ++i;
    return i;
}

bool is_suffix(uint8_t c) { return c == '!' || c == '#' || c == '%' || c == '&'; }

// The number at `position`, its radix known: the usual decimal form in one
// pass, every other form step by step.
[[gnu::always_inline]] inline void read_number_into(const uint8_t* line, size_t position, int radix, FieldRecord& r) {
    if (radix != 10)
        read_radix(line, position, radix, r);
    else if (!usual_field::read_decimal<false>(usual_field::ZeroEnded{}, line, position, r)) [[unlikely]]
        r = read_decimal_in_full(line, position);
}

}  // namespace

FieldRecord read_number(const uint8_t* line, size_t position, int radix) {
    FieldRecord r;
    r.radix = static_cast<uint8_t>(radix);
    read_number_into(line, position, radix, r);
    return r;
}

[[gnu::noinline]] FieldRecord read_field_in_full(const uint8_t* line, size_t position) {
    FieldRecord r;
    // 1. Blanks before the number.
    size_t i = skip_field_blanks(line, position);
    // 2. The radix: &H, &O, or & alone for octal.
    if (line[i] == '&') {
        ++i;
        r.radix = 8;
        if (upper(line[i]) == 'H') r.radix = 16;
        if (upper(line[i]) == 'H' || upper(line[i]) == 'O') ++i;
    }
    // 3. The number.
    read_number_into(line, i, r.radix, r);
    i = r.number_end;
    // 4. The suffix.
    if (is_suffix(line[i])) r.suffix = line[i++];
    // 5. Blanks, and the terminator.
    i = skip_field_blanks(line, i);
    r.terminator = line[i];
    r.terminator_position = i;
    return r;
}

FieldRecord read_field_of_bytes_in_full(const uint8_t* text, size_t length) {
    // The line those bytes make. A number is never read past the scan
    // limit, but blanks may come before it: a longer field is copied whole.
    std::array<uint8_t, scan_limit_chars + 1> line;
    if (length >= line.size()) [[unlikely]] {
        std::vector<uint8_t> long_line(text, text + length);
        long_line.push_back(0);
        return read_field_in_full(long_line.data(), 0);
    }
    std::copy(text, text + length, line.begin());
    line[length] = 0;
    return read_field_in_full(line.data(), 0);
}

namespace field_reader_internal {

bool read_usual_field(const uint8_t* line, size_t position, FieldRecord& record) {
    return usual_field::read_decimal<true>(usual_field::ZeroEnded{}, line, position, record);
}

bool read_usual_number(const uint8_t* line, size_t position, FieldRecord& record) {
    return usual_field::read_decimal<false>(usual_field::ZeroEnded{}, line, position, record);
}

FieldRecord read_decimal_number_in_full(const uint8_t* line, size_t position) {
    return read_decimal_in_full(line, position);
}

}  // namespace field_reader_internal
