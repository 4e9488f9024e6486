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
// Those steps run in integer arithmetic (numeric_entry_scaling) whenever the
// control word lets them raise nothing but masked exceptions; a field's
// Single then comes straight from the text where one truncated product, or
// a plain integer's own digits, decide it.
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
#include "console/numeric_entry_scaling.h"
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

// What a byte is between tokens and in a number: one lookup.
namespace byte_kind {
constexpr uint8_t field_blank = 1;      // blanks between tokens
constexpr uint8_t number_blank = 2;     // inside a decimal number a carriage return is one as well
constexpr uint8_t exponent_letter = 4;  // E, D in either case
}  // namespace byte_kind
constexpr std::array<uint8_t, 256> byte_kinds = [] {
    std::array<uint8_t, 256> table{};
    for (int c : {0x20, 0x09, 0x0A}) table[static_cast<size_t>(c)] = byte_kind::field_blank | byte_kind::number_blank;
    table[0x0D] = byte_kind::number_blank;
    for (int c : {0x45, 0x65, 0x44, 0x64}) table[static_cast<size_t>(c)] = byte_kind::exponent_letter;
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

// A decimal number's text, read before any arithmetic: the sign, the
// plain-integer reading, and the significant digits with the position and
// exponent that make M (padded to 18 digits) and its power k.
struct DecimalText {
    size_t end = 0;              // after the number and the blanks it passed over
    bool minus_sign = false;
    bool plain_integer = false;  // digits, and no point or exponent letter
    bool int_fits_32_bits = false;
    uint64_t digits = 0;         // the first 18 significant digits (all of a plain integer's that fit)
    int collected = 0;           // how many
    int position = 0;            // p of step 3
    int exponent = 0;

    bool non_zero() const { return collected > 0; }
    uint64_t m() const { return digits * integer_powers_of_ten[static_cast<size_t>(significant_digits - collected)]; }
    int k() const { return std::clamp(exponent + position, lowest_power, highest_power); }
};

void set_scaling(DecimalText& t, uint64_t digits, int collected, int digits_before_point, int zeros_after_point,
                 int exponent) {
    t.digits = digits;
    t.collected = collected;
    t.position = -significant_digits + digits_before_point - zeros_after_point;
    t.exponent = exponent;
}

// Every form of a decimal number: blanks anywhere, the second point, the
// scan limit.
DecimalText read_decimal_text_in_full(const uint8_t* line, size_t position) {
    ScanText text{line, position + scan_limit_chars};
    DecimalText t;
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

    // 2. Significand: leading zeros skipped, then up to 18 digits into M.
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
    t.end = i;
    t.plain_integer = any_digit && !point && !letter;
    set_scaling(t, m, collected, digits_before_point, zeros_after_point, exponent);
    return t;
}

// The usual form in one pass: sign, at most 18 significant digits with at
// most one point, an exponent, and no blank before the byte after it.
// Anything else (a blank, more digits, a number without digits, a second
// point that belongs to it, the scan limit) is left to the full reading:
// false.
[[gnu::always_inline]] inline bool read_usual_decimal_text(const uint8_t* line, size_t position, DecimalText& t) {
    const uint8_t* start = line + position;
    const uint8_t* p = start;
    t.minus_sign = *p == '-';
    p += (*p == '+') | (*p == '-');
    const uint8_t* zeros = p;
    while (*p == '0') ++p;
    bool any_digit = p != zeros;
    uint64_t m = 0;
    const uint8_t* first;  // the first significant digit (or where it would be)
    const uint8_t* point = nullptr;
    int zeros_after_point = 0;
    if (*p == '.') {
        // Nothing significant before the point: its zeros only move it.
        point = p++;
        const uint8_t* after = p;
        while (*p == '0') ++p;
        zeros_after_point = static_cast<int>(p - after);
        first = p;
        for (uint64_t d = uint64_t{*p} - '0'; d < 10; d = uint64_t{*++p} - '0') m = m * 10 + d;
    } else {
        first = p;
        uint64_t d = uint64_t{*p} - '0';
        for (;;) {
            for (; d < 10; d = uint64_t{*++p} - '0') m = m * 10 + d;
            if (*p != '.' || point != nullptr) break;
            point = p;
            d = uint64_t{*++p} - '0';
        }
    }
    bool point_inside = point != nullptr && point >= first;
    int significant = static_cast<int>(p - first) - (point_inside ? 1 : 0);
    int digits_before_point = point == nullptr ? significant : point_inside ? static_cast<int>(point - first) : 0;
    any_digit = any_digit || zeros_after_point != 0 || significant != 0;
    // A point after all that: a second one, which ends the number.
    bool ended = *p == '.';
    if (!any_digit || significant > significant_digits) [[unlikely]]
        return false;
    int exponent = 0;
    bool letter = !ended && (byte_kinds[*p] & byte_kind::exponent_letter);
    if (letter) {
        ++p;
        bool negative = *p == '-';
        p += (*p == '+') | (*p == '-');
        for (unsigned d; (d = static_cast<unsigned>(*p - '0')) < 10; ++p)
            exponent = std::min(exponent * 10 + static_cast<int>(d), exponent_saturation);
        if (negative) exponent = -exponent;
    }
    if (is_number_blank(*p) || p - start >= static_cast<ptrdiff_t>(scan_limit_chars)) [[unlikely]]
        return false;
    t.end = static_cast<size_t>(p - line);
    t.plain_integer = point == nullptr && !letter;
    t.int_fits_32_bits = digits_before_point <= 10 && m <= UINT32_MAX;
    set_scaling(t, m, significant, digits_before_point, zeros_after_point, exponent);
    return true;
}

[[gnu::always_inline]] inline DecimalText read_decimal_text(const uint8_t* line, size_t position) {
    DecimalText t;
    if (!read_usual_decimal_text(line, position, t)) [[unlikely]]
        t = read_decimal_text_in_full(line, position);
    return t;
}

// The plain-integer reading of step 4, in 32-bit arithmetic.
NumberScan judged(const DecimalText& t) {
    NumberScan scan;
    scan.minus_sign = t.minus_sign;
    if (!t.plain_integer || !t.int_fits_32_bits) return scan;
    int64_t value = t.minus_sign ? -static_cast<int64_t>(t.digits) : static_cast<int64_t>(t.digits);
    scan.fits_int32 = value >= INT32_MIN && value <= INT32_MAX;
    if (!scan.fits_int32) return scan;
    scan.int_value = static_cast<int32_t>(value);
    scan.fits_int16 = value >= INT16_MIN && value <= INT16_MAX;
    return scan;
}

// The conversions run in integer arithmetic (numeric_entry_scaling) where
// that cannot differ from the unit: the only exceptions they can raise,
// precision and underflow, are masked, so they just join the status word,
// and the store to a Single, which runs under the caller's rounding, rounds
// to nearest (fp_end_quiet_step tells).
bool in_integers(ArithmeticControl control) {
    constexpr ArithmeticControl quiet = x87_flag::precision | x87_flag::underflow;
    return (control & (quiet | x87_control::rounding_mask)) == (quiet | x87_control::round_nearest);
}

// 6, 7. M x 10^k to a double, or overflow (with the chain's exceptions).
void convert_to_double(const DecimalText& t, NumberScan& scan) {
    // 5. No non-zero digit: +0 whatever the sign and exponent.
    if (!t.non_zero()) return;
    if (in_integers(arithmetic_control())) {
        ScaledDouble scaled = scale_to_double(t.m(), t.k());
        fp_end_quiet_step(scaled.flags);
        scan.overflow = scaled.overflow;
        scan.value_bits = scaled.overflow ? 0 : scaled.bits | (t.minus_sign ? double_sign_bit : 0);
        return;
    }
    // scale_decimal(m, k), then the store unless the magnitude reaches the
    // largest double, in one sequence of the unit.
    ConversionControl control;
    const ExtendedReal* factors[max_chain_factors];
    int count = power_of_ten_factors(t.k(), factors);
    if (!fp_multiply_chain_to_double(extended_of_integer(t.m()), factors, count, largest_double, scan.value_bits)) {
        scan.overflow = true;
        scan.value_bits = 0;
        return;
    }
    if (t.minus_sign) scan.value_bits |= double_sign_bit;
}

ScannedNumber scan_decimal(const uint8_t* line, size_t position) {
    DecimalText t = read_decimal_text(line, position);
    ScannedNumber result{judged(t), t.end};
    convert_to_double(t, result.scan);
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
    // The range checks look at N with its sign, not at the 32-bit word:
    // &HFFFFFFFF is -1, but it does not fit a 16-bit or 32-bit integer.
    scan.fits_int32 = scan.minus_sign ? n <= 0x80000000u : n <= 0x7FFFFFFFu;
    scan.fits_int16 = scan.fits_int32 && scan.int_value >= INT16_MIN && scan.int_value <= INT16_MAX;
    scan.value_bits = double_bits_of_int(scan.int_value);
    return result;
}

// The 16-bit reading of a radix number: 8000h..FFFFh written without a
// minus sign is taken as a negative 16-bit word. A number that does not fit
// 32 bits never fits 16 either.
void read_as_16_bits(NumberScan& scan) {
    if (!scan.minus_sign && scan.int_value >= 0x8000 && scan.int_value <= 0xFFFF) {
        scan.int_value -= 0x10000;
        scan.value_bits = double_bits_of_int(scan.int_value);
    }
    scan.fits_int16 = scan.fits_int32 && scan.int_value >= INT16_MIN && scan.int_value <= INT16_MAX;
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

namespace {

// Step 4's suffix byte: passed over when accepted, a type mismatch when its
// range check fails (`refuse` runs first), left in place when it is no
// suffix.
template <typename Refuse>
size_t pass_suffix(const uint8_t* line, size_t i, const NumberScan& scan, Refuse refuse) {
    switch (line[i]) {
    case '!':
    case '#': return i + 1;
    case '%':
        if (!scan.fits_int16) refuse();
        return i + 1;
    case '&':
        if (!scan.fits_int32) refuse();
        return i + 1;
    default: return i;
    }
}

// Steps 3 to 6 for a decimal number. The text is read first; its value is
// worked out only once the suffix has passed, straight to the Single when
// one truncated product decides it. The unit sees the same exceptions as
// when the double comes first: a refused suffix still gets the scan's.
Single convert_decimal(const uint8_t* line, size_t& i) {
    DecimalText t = read_decimal_text(line, i);
    uint8_t suffix = line[t.end];
    if (suffix == '%' || suffix == '&') [[unlikely]] {
        NumberScan scan = judged(t);
        i = pass_suffix(line, t.end, scan, [&] {
            convert_to_double(t, scan);
            raise_error(error_code::type_mismatch);
        });
    } else {
        i = t.end + (suffix == '!' || suffix == '#' ? 1 : 0);
    }
    if (!t.non_zero()) [[unlikely]] {
        // As the store of +0 ends.
        arithmetic_wait();
        return Single{0};
    }
    // A plain integer, or what one truncated product decides: precision
    // alone, when the control word lets the integer steps stand.
    uint32_t sign = t.minus_sign ? 0x80000000u : 0;
    if (t.plain_integer && t.int_fits_32_bits) {
        if (fp_end_quiet_step(x87_flag::precision)) [[likely]]
            return Single{single_of_plain_integer(static_cast<uint32_t>(t.digits)) | sign};
    } else {
        uint32_t bits = 0;
        if (quick_single_of_decimal(t.m(), t.k(), bits) && fp_end_quiet_step(x87_flag::precision)) [[likely]]
            return Single{bits | sign};
    }
    // The whole chain and both stores.
    if (in_integers(arithmetic_control())) {
        ScaledDouble scaled = scale_to_double(t.m(), t.k());
        fp_end_quiet_step(scaled.flags);
        if (scaled.overflow) raise_error(error_code::overflow);
        uint64_t double_bits = scaled.bits | (t.minus_sign ? double_sign_bit : 0);
        StoredSingle stored = single_of_double(double_bits);
        // Beyond the largest Single: the unit's own store, with its fault.
        if (stored.overflow) return fp_store_single_of_double(double_bits);
        fp_end_quiet_step(stored.flags);
        return Single{stored.bits};
    }
    NumberScan scan;
    convert_to_double(t, scan);
    if (scan.overflow) raise_error(error_code::overflow);
    return fp_store_single_of_double(scan.value_bits);
}

Single convert_radix(const uint8_t* line, size_t& i, int radix) {
    ScannedNumber scanned = scan_radix(line, i, radix);
    NumberScan& scan = scanned.scan;
    // The 16-bit reading, unless "&" follows.
    if (line[scanned.end] != '&' && !scan.overflow) read_as_16_bits(scan);
    i = pass_suffix(line, scanned.end, scan, [] { raise_error(error_code::type_mismatch); });
    if (scan.overflow) raise_error(error_code::overflow);
    return fp_store_single_of_double(scan.value_bits);
}

}  // namespace

namespace {

// The number of decimal digits of n (n > 0): from its bit width, which
// fixes it to one of two counts (log10(2) is about 1233 / 4096), the table
// telling which.
[[gnu::always_inline]] inline int decimal_digit_count(uint64_t n) {
    int guess = (static_cast<int>(std::bit_width(n)) * 1233) >> 12;
    return guess + (n >= integer_powers_of_ten[static_cast<size_t>(guess)] ? 1 : 0);
}

// The digits from p on into `value` (value x 10 + digit each); p is left on
// the first byte that is no digit. The subtraction makes every byte below
// "0" a large unsigned number, so one comparison tells a digit.
[[gnu::always_inline]] inline const uint8_t* read_digits(const uint8_t* p, uint64_t& value) {
    for (unsigned d; (d = static_cast<unsigned>(*p) - '0') < 10; ++p) value = value * 10 + d;
    return p;
}

// A field in the form typed most of the time, in one pass and straight to
// its Single: no blank before the number, a sign, at most 18 digits with
// at most one point, an exponent of at most 4 digits, and the terminator (a
// comma or the line's 0 byte) right after it, with a value that is not zero
// and whose Single the plain-integer rounding or one truncated product
// decides. The digits, leading zeros included, are read as one integer n,
// so the value is n x 10^(exponent - digits after the point); M and k are
// n padded to 18 digits and the power that makes up for it. Anything else
// gives false without a trace (no flag, no wait): convert_field_in_full
// then reads the field.
[[gnu::always_inline]] inline bool convert_usual_field(const uint8_t* line, size_t position, ConvertedField& field) {
    constexpr int most_exponent_digits = 4;  // below the saturation, and k far inside its clamp
    const uint8_t* p = line + position;
    uint32_t sign = *p == '-' ? 0x80000000u : 0;
    p += (*p == '+') | (*p == '-');
    uint64_t n = 0;
    const uint8_t* digits = p;
    p = read_digits(p, n);
    bool point = *p == '.';
    const uint8_t* fraction = p + 1;
    if (point) p = read_digits(fraction, n);
    int fraction_digits = point ? static_cast<int>(p - fraction) : 0;
    int digit_count = static_cast<int>(p - digits) - (point ? 1 : 0);
    int exponent = 0;
    bool letter = byte_kinds[*p] & byte_kind::exponent_letter;
    if (letter) {
        ++p;
        bool negative = *p == '-';
        p += (*p == '+') | (*p == '-');
        uint64_t e = 0;
        const uint8_t* exponent_digits = p;
        p = read_digits(p, e);
        if (p - exponent_digits > most_exponent_digits) return false;
        exponent = negative ? -static_cast<int>(e) : static_cast<int>(e);
    }
    if ((*p != 0 && *p != ',') || digit_count > significant_digits || n == 0) return false;

    if (!point && !letter && n <= UINT32_MAX) {
        // A plain integer: its own digits round to the Single.
        if (!fp_end_quiet_step(x87_flag::precision)) return false;
        field.value = Single{single_of_plain_integer(static_cast<uint32_t>(n)) | sign};
    } else {
        // The product is taken of n x 10^(exponent - fraction digits)
        // itself; M and k are needed only beside a Single. Its power keeps
        // 17 places from the lowest, so that k (at most 17 below it) needs
        // no clamp.
        int power = exponent - fraction_digits;
        if (power < lowest_power + significant_digits - 1 || power > highest_power) return false;
        uint32_t bits = 0;
        QuickSingle quick = quick_single_of_value(n, power, bits);
        if (quick == QuickSingle::NearSingle) [[unlikely]] {
            int padding = significant_digits - decimal_digit_count(n);
            uint64_t m = n * integer_powers_of_ten[static_cast<size_t>(padding)];
            if (!numeric_entry_scaling::first_product_inexact(m << std::countl_zero(m), power - padding)) return false;
        } else if (quick != QuickSingle::Decided) {
            return false;
        }
        if (!fp_end_quiet_step(x87_flag::precision)) return false;
        field.value = Single{bits | sign};
    }
    field.terminator = *p;
    field.terminator_position = static_cast<size_t>(p - line);
    return true;
}

// Every form of a field, step by step.
[[gnu::noinline]] ConvertedField convert_field_in_full(const uint8_t* line, size_t position) {
    // 1. Blanks, 2. the radix.
    size_t i = skip_field_blanks(line, position);
    int radix = 10;
    if (line[i] == '&') {
        ++i;
        radix = 8;
        if (upper(line[i]) == 'H') radix = 16;
        if (upper(line[i]) == 'H' || upper(line[i]) == 'O') ++i;
    }

    // 3. The number, 4. its suffix (range checks only, the value stays as
    // it is), 5. overflow, 6. the store to a Single (which may overflow too),
    // ending with a wait.
    ConvertedField field;
    field.value = radix == 10 ? convert_decimal(line, i) : convert_radix(line, i, radix);

    // 7. The terminator.
    i = skip_field_blanks(line, i);
    field.terminator = line[i];
    field.terminator_position = i;
    return field;
}

}  // namespace

ConvertedField convert_field(const uint8_t* line, size_t position) {
    ConvertedField field;
    if (convert_usual_field(line, position, field)) [[likely]]
        return field;
    return convert_field_in_full(line, position);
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
