// Numeric entry: the typed line to one Single per target.
//
// A field is: blanks, a number, an optional suffix (! # % &), blanks, and a
// terminator (a comma between fields, the line's 0 byte after the last).
// A decimal number is
//     [sign] digits-with-one-point [E|D [sign] digits]
// with blanks allowed anywhere inside it; a radix number is
//     &H [sign] hex-digits    &O [sign] octal-digits    & [sign] octal-digits
// with no blank inside. The decimal conversion keeps 18 significant digits
// in an integer M and scales it by powers of ten in the 80-bit format
// (scale_decimal); the result is rounded to a double, then stored as a Single.
//
// A radix number whose digits need more than 32 bits is refused with
// "Overflow": wrapping it would accept a value the user did not type.
#include "console/numeric_entry.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "console/numeric_entry_internal.h"
#include "arithmetic/power_table.h"
#include "console/text_screen.h"
#include "arithmetic/fused_operations.h"
#include "runtime/message_table.h"

namespace {

// A number is never read past this many characters from its start.
constexpr size_t scan_limit_chars = 255;
constexpr int significant_digits = 18;
constexpr int exponent_saturation = 32767;
constexpr int lowest_power = -346;
constexpr int highest_power = 314;
// The largest finite double, 2^1024 - 2^971, in the 80-bit format.
constexpr ExtendedReal largest_double = {0xFFFFFFFFFFFFF800, 0x43FE};
constexpr uint64_t double_sign_bit = 0x8000000000000000;

constexpr uint16_t message_key_of_error = 0x1000;

// Blanks between tokens.
bool is_field_blank(uint8_t c) { return c == ' ' || c == 0x09 || c == 0x0A; }
// Inside a decimal number, a carriage return is a blank as well.
bool is_number_blank(uint8_t c) { return is_field_blank(c) || c == 0x0D; }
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

// 10^n for padding M to 18 digits.
constexpr std::array<uint64_t, 19> integer_powers_of_ten = [] {
    std::array<uint64_t, 19> table{};
    table[0] = 1;
    for (size_t n = 1; n < table.size(); ++n) table[n] = table[n - 1] * 10;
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

// A 32-bit integer as a double: exact, so built from the integer's bits.
uint64_t double_bits_of_int(int32_t value) {
    if (value == 0) return 0;
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
    int leading = std::countl_zero(magnitude);
    uint64_t fraction = (magnitude << leading << 1) >> 12;  // the bits below the leading 1
    uint64_t field = static_cast<uint64_t>(1023 + 63 - leading);
    return (value < 0 ? double_sign_bit : 0) | (field << 52) | fraction;
}

// Integer part of a plain integer in 32-bit arithmetic.
void judge_plain_integer(NumberScan& scan, uint64_t magnitude, bool fits_32_bits) {
    if (!fits_32_bits) return;
    int64_t value = scan.minus_sign ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    scan.fits_int32 = value >= INT32_MIN && value <= INT32_MAX;
    if (!scan.fits_int32) return;
    scan.int_value = static_cast<int32_t>(value);
    scan.fits_int16 = value >= INT16_MIN && value <= INT16_MAX;
}

ScannedNumber scan_decimal(const uint8_t* line, size_t position) {
    ScanText text{line, position + scan_limit_chars};
    ScannedNumber result;
    NumberScan& scan = result.scan;
    size_t i = position;
    auto skip_blanks = [&] {
        while (is_number_blank(text.at(i))) ++i;
    };

    // 1. Sign.
    skip_blanks();
    if (text.at(i) == '+' || text.at(i) == '-') {
        scan.minus_sign = text.at(i) == '-';
        ++i;
    }

    // 2. Significand: leading zeros skipped, then up to 18 digits into M.
    uint64_t m = 0;
    int collected = 0;
    int digits_before_point = 0;  // from the first non-zero digit on
    int zeros_after_point = 0;    // between the point and the first non-zero digit
    bool point = false;
    bool second_point = false;
    bool any_digit = false;
    bool non_zero = false;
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
        non_zero = true;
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
    uint64_t int_magnitude = m;
    bool int_fits_32_bits = digits_before_point <= 10 && m <= UINT32_MAX;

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
    skip_blanks();
    result.end = i;

    // 4. The plain-integer reading.
    if (any_digit && !point && !letter) judge_plain_integer(scan, int_magnitude, int_fits_32_bits);

    // 5. No non-zero digit: +0 whatever the sign and exponent.
    if (!non_zero) return result;

    // 6. M padded to 18 digits, scaled by 10^k.
    m *= integer_powers_of_ten[static_cast<size_t>(significant_digits - collected)];
    int p = -significant_digits + digits_before_point - zeros_after_point;
    int k = std::clamp(exponent + p, lowest_power, highest_power);
    // 7. To a double, or overflow: scale_decimal(m, k), then the store
    // unless the magnitude reaches the largest double, in one sequence.
    ConversionControl control;
    const ExtendedReal* factors[max_chain_factors];
    int count = power_of_ten_factors(k, factors);
    if (!fp_multiply_chain_to_double(extended_of_integer(m), factors, count, largest_double, scan.value_bits)) {
        scan.overflow = true;
        return result;
    }
    if (scan.minus_sign) scan.value_bits |= double_sign_bit;
    return result;
}

ScannedNumber scan_radix(const uint8_t* line, size_t position, int radix) {
    ScanText text{line, position + scan_limit_chars};
    ScannedNumber result;
    NumberScan& scan = result.scan;
    size_t i = position;
    if (text.at(i) == '+' || text.at(i) == '-') {
        scan.minus_sign = text.at(i) == '-';
        ++i;
    }
    uint64_t n = 0;
    bool too_wide = false;
    for (int digit = radix_digit(text.at(i), radix); digit >= 0; digit = radix_digit(text.at(i), radix)) {
        ++i;
        if (too_wide) continue;
        n = n * static_cast<unsigned>(radix) + static_cast<unsigned>(digit);
        too_wide = n > UINT32_MAX;
    }
    result.end = i;
    if (too_wide) {
        scan.overflow = true;
        return result;
    }
    uint32_t word = static_cast<uint32_t>(n);
    if (scan.minus_sign) word = 0u - word;
    scan.int_value = static_cast<int32_t>(word);
    scan.fits_int32 = scan.minus_sign ? n <= 0x80000000u : n <= 0x7FFFFFFFu;
    scan.fits_int16 = scan.int_value >= INT16_MIN && scan.int_value <= INT16_MAX;
    scan.value_bits = double_bits_of_int(scan.int_value);
    return result;
}

// The 16-bit reading of a radix number: 8000h..FFFFh written without a
// minus sign is taken as a negative 16-bit word.
void read_as_16_bits(NumberScan& scan) {
    if (!scan.minus_sign && scan.int_value >= 0x8000 && scan.int_value <= 0xFFFF) {
        scan.int_value -= 0x10000;
        scan.value_bits = double_bits_of_int(scan.int_value);
    }
    scan.fits_int16 = scan.int_value >= INT16_MIN && scan.int_value <= INT16_MAX;
}

size_t skip_field_blanks(const uint8_t* line, size_t i) {
    while (is_field_blank(line[i])) ++i;
    return i;
}

void echo_message(uint16_t key) {
    const uint8_t* text = find_message(key);
    for (; text != nullptr && *text != 0; ++text) write_char(*text);
}

// Thrown by the intercept to bring an error of one field back to the entry.
struct FieldRefused {
    ErrorCode code;
};

[[noreturn]] void refuse_field(ErrorCode code) { throw FieldRefused{code}; }

// The intercept is set only while one field converts.
class InterceptedField {
public:
    InterceptedField() { set_error_intercept(&refuse_field); }
    ~InterceptedField() { clear_error_intercept(); }
    InterceptedField(const InterceptedField&) = delete;
    InterceptedField& operator=(const InterceptedField&) = delete;
};

}  // namespace

ExtendedReal scale_decimal(uint64_t m, int k) {
    // 1. x = M, exact.
    return multiply_by_power_of_ten(extended_of_integer(m), k);
}

ScannedNumber scan_number(const uint8_t* line, size_t position, int radix) {
    return radix == 10 ? scan_decimal(line, position) : scan_radix(line, position, radix);
}

ConvertedField convert_field(const uint8_t* line, size_t position) {
    // 1. Blanks, 2. the radix.
    size_t i = skip_field_blanks(line, position);
    int radix = 10;
    if (line[i] == '&') {
        ++i;
        radix = 8;
        if (upper(line[i]) == 'H') radix = 16;
        if (upper(line[i]) == 'H' || upper(line[i]) == 'O') ++i;
    }

    // 3. The number.
    ScannedNumber scanned = scan_number(line, i, radix);
    NumberScan& scan = scanned.scan;
    i = scanned.end;

    // 4. The suffix: range checks only, the value stays as it is.
    uint8_t suffix = line[i];
    if (radix != 10 && suffix != '&' && !scan.overflow) read_as_16_bits(scan);
    switch (suffix) {
    case '!':
    case '#':
        ++i;
        break;
    case '%':
        if (!scan.fits_int16) raise_error(error_code::type_mismatch);
        ++i;
        break;
    case '&':
        if (!scan.fits_int32) raise_error(error_code::type_mismatch);
        ++i;
        break;
    default:
        break;
    }

    // 5, 6. Overflow, then the store to a Single (which may overflow too).
    if (scan.overflow) raise_error(error_code::overflow);
    ConvertedField field;
    field.value = fp_store_single_of_double(scan.value_bits);
    arithmetic_wait();

    // 7. The terminator.
    i = skip_field_blanks(line, i);
    field.terminator = line[i];
    field.terminator_position = i;
    return field;
}

void redo_entry(std::optional<ErrorCode> code) {
    if (code) {
        end_line();
        echo_message(static_cast<uint16_t>(message_key_of_error + *code));
    }
    end_line();
    echo_message(error_code::redo_from_start);
    end_line();
}

bool convert_entry(const uint8_t* line, Single* values, size_t count) {
    std::vector<Single> converted(count);
    std::optional<ErrorCode> failure;
    bool accepted = true;
    size_t at = 0;
    try {
        for (size_t target = 0; target < count && accepted; ++target) {
            ConvertedField field;
            {
                InterceptedField intercepted;
                field = convert_field(line, at);
            }
            uint8_t expected = target + 1 < count ? ',' : 0;
            accepted = field.terminator == expected;
            converted[target] = field.value;
            at = field.terminator_position + 1;
        }
    } catch (const FieldRefused& refused) {
        failure = refused.code;
        accepted = false;
    }
    if (!accepted) {
        redo_entry(failure);
        return false;
    }
    for (size_t target = 0; target < count; ++target) values[target] = converted[target];
    return true;
}
