// Number display: a Single in the free format.
//
// The steps:
//   1. to_decimal_form: the magnitude m is scaled into y = m x 10^-k with
//      0.1 <= y < 1 in the 80-bit format; y becomes a fixed-point fraction
//      of 72 bits, 922 x 2^-64 is added to it, and 16 decimal digits are cut
//      from the sum (truncated).
//   2. round_decimal_form: seven significant digits; the 8th digit alone
//      decides, so a tie goes away from zero.
//   3. layout_decimal_form: the plain form while the digits lie between the
//      7th place before the point and the 7th place after it, otherwise the
//      exponent form d.ddddddE+xx.
//   4. print_number_line: sign, text and one space, on a new line when it
//      does not fit on the current one, then a line end.
#include "console/number_display.h"

#include <algorithm>
#include <array>
#include <bit>

#include "console/number_display_internal.h"
#include "console/power_table.h"
#include "console/text_screen.h"

namespace {

constexpr uint32_t single_sign_bit = 0x80000000;
constexpr uint32_t single_exponent_mask = 0x7F800000;
constexpr uint32_t single_fraction_mask = 0x007FFFFF;
constexpr uint32_t single_indefinite = 0xFFC00000;  // the x87's default NaN

constexpr int display_digits = 7;

// --- powers of ten against Singles: exact thresholds ----------------------
// threshold[j + 45] is the bit pattern of the smallest Single >= 10^j, for
// j = -45..38. Singles are ordered like their bit patterns, so one integer
// comparison tells whether |value| >= 10^j. Built at compile time with exact
// multi-word integers.
constexpr int lowest_decade = -45;
constexpr int highest_decade = 38;
constexpr int decade_count = highest_decade - lowest_decade + 1;

// An unsigned integer of 12 limbs of 32 bits (384 bits), little-endian.
struct WideNumber {
    std::array<uint64_t, 12> limb{};

    constexpr void multiply(uint32_t factor) {
        uint64_t carry = 0;
        for (uint64_t& l : limb) {
            uint64_t product = l * factor + carry;
            l = product & 0xFFFFFFFF;
            carry = product >> 32;
        }
    }
    constexpr void shift_left(int bits) {
        for (; bits >= 32; bits -= 32) {
            for (size_t i = limb.size() - 1; i > 0; --i) limb[i] = limb[i - 1];
            limb[0] = 0;
        }
        if (bits == 0) return;
        for (size_t i = limb.size() - 1; i > 0; --i)
            limb[i] = ((limb[i] << bits) | (limb[i - 1] >> (32 - bits))) & 0xFFFFFFFF;
        limb[0] = (limb[0] << bits) & 0xFFFFFFFF;
    }
    constexpr bool at_least(const WideNumber& other) const {
        for (size_t i = limb.size(); i-- > 0;)
            if (limb[i] != other.limb[i]) return limb[i] > other.limb[i];
        return true;
    }
};

constexpr WideNumber wide_power_of_ten(int n) {
    WideNumber w;
    w.limb[0] = 1;
    for (int i = 0; i < n; ++i) w.multiply(10);
    return w;
}

// |value| >= 10^j for the positive Single with these bits.
constexpr bool single_at_least_power(uint32_t bits, int j) {
    uint32_t field = bits >> 23;
    uint64_t s = bits & single_fraction_mask;
    int e = -149;
    if (field != 0) {
        s |= 0x800000;
        e = static_cast<int>(field) - 150;
    }
    WideNumber lhs;
    WideNumber rhs;
    lhs.limb[0] = s;
    rhs.limb[0] = 1;
    if (j >= 0) {
        rhs = wide_power_of_ten(j);
    } else {
        lhs = wide_power_of_ten(-j);
        lhs.multiply(static_cast<uint32_t>(s));
    }
    if (e >= 0) lhs.shift_left(e);
    else rhs.shift_left(-e);
    return lhs.at_least(rhs);
}

constexpr std::array<uint32_t, decade_count> build_decade_thresholds() {
    std::array<uint32_t, decade_count> thresholds{};
    for (int j = lowest_decade; j <= highest_decade; ++j) {
        uint32_t low = 1, high = 0x7F7FFFFF;  // the answer lies in [low, high]
        while (low < high) {
            uint32_t middle = low + (high - low) / 2;
            if (single_at_least_power(middle, j)) high = middle;
            else low = middle + 1;
        }
        thresholds[static_cast<size_t>(j - lowest_decade)] = low;
    }
    return thresholds;
}

constexpr std::array<uint32_t, decade_count> decade_thresholds = build_decade_thresholds();
static_assert(decade_thresholds[45] == 0x3F800000, "10^0 is the Single 1");
static_assert(decade_thresholds[46] == 0x41200000, "10^1 is the Single 10");
static_assert(decade_thresholds[0] == 0x00000001, "the smallest Single is above 10^-45");

// 1 - 922 x 2^-64: at or above it, y would carry into a 17th digit place.
constexpr ExtendedReal one_less_bias = {0xFFFFFFFFFFFFFC66, 0x3FFE};
// The bias 922 x 2^-64 in units of 2^-72.
constexpr uint64_t bias_in_72_bit_units = 922u << 8;

constexpr uint64_t low_36_bits = (uint64_t{1} << 36) - 1;

DecimalForm special_form(uint32_t bits) {
    DecimalForm form;
    form.sign = (bits & single_sign_bit) ? '-' : ' ';
    std::string_view text = "1#NAN";
    if ((bits & single_fraction_mask) == 0) text = "1#INF";
    else if (bits == single_indefinite) text = "1#IND";
    form.count = static_cast<uint8_t>(text.size());
    for (size_t i = 0; i < text.size(); ++i) form.digits[i] = text[i];
    form.exponent = -4;
    return form;
}

}  // namespace

int decimal_exponent_of(Single value) {
    uint32_t magnitude = value.bits & ~single_sign_bit;
    uint32_t field = magnitude >> 23;
    // floor(log2 m), then floor(log2 m x log10 2) as a first guess at the
    // largest j with 10^j <= m; the thresholds settle it.
    int binary_exponent = field != 0 ? static_cast<int>(field) - 127 : std::bit_width(magnitude) - 1 - 149;
    int j = (binary_exponent * 78913) >> 18;
    j = std::clamp(j, lowest_decade, highest_decade);
    auto threshold = [](int decade) { return decade_thresholds[static_cast<size_t>(decade - lowest_decade)]; };
    while (j > lowest_decade && threshold(j) > magnitude) --j;
    while (j < highest_decade && threshold(j + 1) <= magnitude) ++j;
    return j + 1;
}

DecimalForm to_decimal_form(Single value) {
    DecimalForm form;
    uint32_t magnitude = value.bits & ~single_sign_bit;
    // 1. Zero, of either sign.
    if (magnitude == 0) {
        form.count = 1;
        form.digits[0] = '0';
        return form;
    }
    // 2. Infinities and NaNs.
    if ((magnitude & single_exponent_mask) == single_exponent_mask) return special_form(value.bits);
    form.sign = (value.bits & single_sign_bit) ? '-' : ' ';

    // 3, 4. y = m x 10^-k, 0.1 <= m / 10^k < 1.
    int k = decimal_exponent_of(value);
    ExtendedReal y;
    {
        ConversionControl control;
        y = multiply_by_power_of_ten(fp_load_single(Single{magnitude}), -k);
        // 5. A y rounded up to (almost) 1 is taken down one decade.
        if (fp_compare(y, one_less_bias) >= 0) {
            y = fp_mul(y, power_table(PowerHalf::Reciprocal)[0]);
            ++k;
        }
        arithmetic_wait();
    }

    // 6. y as a 72-bit fraction (two 36-bit halves), plus the bias.
    // y = significand x 2^(e - 63), so y x 2^72 = significand x 2^(e + 9);
    // with 0.1 <= y < 1, e lies in -4..-1.
    int e = static_cast<int>(y.sign_exponent & 0x7FFF) - 16383;
    int shift = e + 9;
    uint64_t high = y.significand >> (36 - shift);
    uint64_t low = (shift >= 0 ? y.significand << shift : y.significand >> -shift) & low_36_bits;
    low += bias_in_72_bit_units;
    high += low >> 36;
    low &= low_36_bits;

    // 7. Sixteen digits, each the integer part of ten times the fraction.
    for (int i = 0; i < DecimalForm::max_digits; ++i) {
        low *= 10;
        high = high * 10 + (low >> 36);
        low &= low_36_bits;
        form.digits[i] = static_cast<char>('0' + (high >> 36));
        high &= low_36_bits;
    }

    // 8. Trailing zeros dropped.
    int n = DecimalForm::max_digits;
    while (n > 1 && form.digits[n - 1] == '0') --n;
    form.count = static_cast<uint8_t>(n);
    form.exponent = static_cast<int16_t>(k - n);
    return form;
}

DecimalForm round_decimal_form(DecimalForm form, int digit_count) {
    // 1. Short enough already (the special strings included).
    if (form.count <= digit_count) return form;
    // 2. The next digit decides; the rest are never looked at.
    bool up = form.digits[digit_count] >= '5';
    int n = digit_count;
    int q = form.exponent + (form.count - digit_count);
    if (up) {
        while (n > 0 && form.digits[n - 1] == '9') {
            --n;
            ++q;
        }
        if (n == 0) {
            form.digits[0] = '1';
            n = 1;
        } else {
            ++form.digits[n - 1];
        }
    }
    // 4. Trailing zeros left by the cut.
    while (n > 1 && form.digits[n - 1] == '0') {
        --n;
        ++q;
    }
    form.count = static_cast<uint8_t>(n);
    form.exponent = static_cast<int16_t>(q);
    return form;
}

std::string layout_decimal_form(const DecimalForm& form) {
    char text[32];
    size_t length = 0;
    auto put = [&](char c) { text[length++] = c; };
    int n = form.count;
    int q = form.exponent;
    put(form.sign);
    if (q >= -display_digits && n + q <= display_digits) {
        // The plain form.
        if (q >= 0) {
            for (int i = 0; i < n; ++i) put(form.digits[i]);
            for (int i = 0; i < q; ++i) put('0');
        } else if (n + q > 0) {
            for (int i = 0; i < n + q; ++i) put(form.digits[i]);
            put('.');
            for (int i = n + q; i < n; ++i) put(form.digits[i]);
        } else {
            put('.');
            for (int i = 0; i < -(n + q); ++i) put('0');
            for (int i = 0; i < n; ++i) put(form.digits[i]);
        }
    } else {
        // The exponent form: d[.ddd]E+xx.
        int e = q + n - 1;
        put(form.digits[0]);
        if (n > 1) {
            put('.');
            for (int i = 1; i < n; ++i) put(form.digits[i]);
        }
        put('E');
        put(e >= 0 ? '+' : '-');
        int magnitude = e >= 0 ? e : -e;
        if (magnitude >= 100) put(static_cast<char>('0' + magnitude / 100 % 10));
        put(static_cast<char>('0' + magnitude / 10 % 10));
        put(static_cast<char>('0' + magnitude % 10));
    }
    return std::string(text, length);
}

std::string format_single(Single value) {
    return layout_decimal_form(round_decimal_form(to_decimal_form(value), display_digits));
}

void print_number_line(Single value) {
    std::string text = format_single(value) + " ";
    fit_item(static_cast<int>(text.size()));
    write_text(TextString(text));
    end_line();
}
