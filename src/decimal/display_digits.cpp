// The number display's digits: a Single in the free format, at most seven
// significant digits, as text. The steps are numbered in format_single.
#include "decimal/display_digits.h"

#include <algorithm>
#include <array>
#include <bit>

#include "decimal/conversion_control.h"
#include "decimal/display_digits_internal.h"
#include "decimal/powers_of_ten.h"

namespace {

constexpr uint32_t single_indefinite = 0xFFC00000;  // the x87's default NaN

constexpr int display_digits = 7;

// --- powers of ten against Singles: exact thresholds ----------------------
// decade_thresholds[j + 45] is the bit pattern of the smallest Single that
// is >= 10^j, for j = -45..38 (derived with exact integer arithmetic).
// Singles are ordered like their bit patterns, so one integer comparison
// tells whether |value| >= 10^j.
constexpr int lowest_decade = -45;
constexpr int highest_decade = 38;
constexpr int decade_count = highest_decade - lowest_decade + 1;

// clang-format off
constexpr std::array<uint32_t, decade_count> decade_thresholds = {
    0x00000001, 0x00000008, 0x00000048, 0x000002CA, 0x00001BE1, 0x000116C3,  // 10^-45 .. 10^-40
    0x000AE398, 0x006CE3EF, 0x02081CEB, 0x03AA2425, 0x0554AD2E, 0x0704EC3D,  // 10^-39 .. 10^-34
    0x08A6274C, 0x0A4FB11F, 0x0C01CEB4, 0x0DA24260, 0x0F4AD2F8, 0x10FD87B6,  // 10^-33 .. 10^-28
    0x129E74D2, 0x14461207, 0x15F79688, 0x179ABE15, 0x19416D9B, 0x1AF1C901,  // 10^-27 .. 10^-22
    0x1C971DA1, 0x1E3CE509, 0x1FEC1E4B, 0x219392EF, 0x233877AB, 0x24E69595,  // 10^-21 .. 10^-16
    0x26901D7D, 0x283424DD, 0x29E12E14, 0x2B8CBCCD, 0x2D2FEC00, 0x2EDBE6FF,  // 10^-15 .. 10^-10
    0x30897060, 0x322BCC78, 0x33D6BF95, 0x358637BE, 0x3727C5AD, 0x38D1B718,  // 10^-9  .. 10^-4
    0x3A83126F, 0x3C23D70B, 0x3DCCCCCD, 0x3F800000, 0x41200000, 0x42C80000,  // 10^-3  .. 10^2
    0x447A0000, 0x461C4000, 0x47C35000, 0x49742400, 0x4B189680, 0x4CBEBC20,  // 10^3   .. 10^8
    0x4E6E6B28, 0x501502F9, 0x51BA43B8, 0x5368D4A6, 0x551184E8, 0x56B5E621,  // 10^9   .. 10^14
    0x58635FAA, 0x5A0E1BCA, 0x5BB1A2BD, 0x5D5E0B6C, 0x5F0AC724, 0x60AD78EC,  // 10^15  .. 10^20
    0x6258D727, 0x64078679, 0x65A96817, 0x6753C21C, 0x69045952, 0x6AA56FA6,  // 10^21  .. 10^26
    0x6C4ECB90, 0x6E013F3A, 0x6FA18F08, 0x7149F2CA, 0x72FC6F7D, 0x749DC5AE,  // 10^27  .. 10^32
    0x7645371A, 0x77F684E0, 0x799A130C, 0x7B4097CF, 0x7CF0BDC3, 0x7E96769A,  // 10^33  .. 10^38
};
// clang-format on

// 1 - 922 x 2^-64: at or above it, y plus the bias would reach 1.
constexpr ExtendedReal one_less_bias = {0xFFFFFFFFFFFFFC66, 0x3FFE};
// The bias 922 x 2^-64 in units of 2^-72.
constexpr uint64_t bias_in_72_bit_units = 922u << 8;

DecimalForm special_form(uint32_t bits) {
    DecimalForm form;
    form.sign = (bits & single_field::sign) ? '-' : ' ';
    std::string_view text = "1#NAN";
    if ((bits & single_field::fraction) == 0) text = "1#INF";
    else if (bits == single_indefinite) text = "1#IND";
    form.count = static_cast<uint8_t>(text.size());
    for (size_t i = 0; i < text.size(); ++i) form.digits[i] = text[i];
    form.exponent = -4;
    return form;
}

}  // namespace

int decimal_exponent_of(Single value) {
    uint32_t magnitude = value.bits & ~single_field::sign;
    uint32_t field = magnitude >> single_field::fraction_bits;
    // floor(log2 m), then floor(log2 m x log10 2) as a first guess at the
    // largest j with 10^j <= m; the thresholds settle it.
    int binary_exponent = field != 0 ? static_cast<int>(field) - single_field::bias : std::bit_width(magnitude) - 1 - 149;
    int j = (binary_exponent * 78913) >> 18;
    j = std::clamp(j, lowest_decade, highest_decade);
    auto threshold = [](int decade) { return decade_thresholds[static_cast<size_t>(decade - lowest_decade)]; };
    while (j > lowest_decade && threshold(j) > magnitude) --j;
    while (j < highest_decade && threshold(j + 1) <= magnitude) ++j;
    return j + 1;
}

BiasedFraction biased_fraction(uint32_t magnitude) {
    // 1. k, with 0.1 <= m / 10^k < 1, and y = m x 10^-k in the 80-bit format.
    int k = decimal_exponent_of(Single{magnitude});
    ExtendedReal y;
    {
        ConversionControl control;
        y = multiply_by_power_of_ten(extended_of_single(Single{magnitude}), -k);
        // 2. A y rounded up to (almost) 1 is taken down one decade.
        if (extended_at_least(y, one_less_bias)) {
            y = fp_mul(y, power_table(PowerHalf::Reciprocal)[0]);
            ++k;
        }
        arithmetic_wait();
    }

    // 3. y as a fraction of 72 bits, plus the bias.
    // y = significand x 2^(e - 63), so y x 2^72 = significand x 2^(e + 9);
    // with 0.1 <= y < 1, e lies in -4..-1 and nothing is lost.
    int e = static_cast<int>(y.sign_exponent & 0x7FFF) - extended_bias;
    int shift = e + 9;
    Unsigned128 fraction = shift >= 0 ? Unsigned128{y.significand} << shift : Unsigned128{y.significand} >> -shift;
    return {fraction + bias_in_72_bit_units, k};
}

bool settle_special(Single value, DecimalForm& form) {
    uint32_t magnitude = value.bits & ~single_field::sign;
    if (magnitude == 0) {
        form.count = 1;
        form.digits[0] = '0';
        return true;
    }
    if ((magnitude & single_field::exponent) == single_field::exponent) {
        form = special_form(value.bits);
        return true;
    }
    form.sign = (value.bits & single_field::sign) ? '-' : ' ';
    return false;
}

namespace {

// The first `count` (at most 8) digits of an integer below 10^count.
void put_digits(char* digits, uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}


}  // namespace

void round_decimal_form(DecimalForm& form, int digit_count) {
    // 1. Short enough already (the special strings included).
    if (form.count <= digit_count) return;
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
    // 3. Trailing zeros left by the cut.
    while (n > 1 && form.digits[n - 1] == '0') {
        --n;
        ++q;
    }
    form.count = static_cast<uint8_t>(n);
    form.exponent = static_cast<int16_t>(q);
}

size_t layout_decimal_form(const DecimalForm& form, char* text) {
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
    return length;
}

size_t format_single(Single value, char* text) {
    DecimalForm form;
    // 1. Decode: zero and the special values have their whole form at once.
    if (!settle_special(value, form)) {
        // 2. Scale: y = m x 10^-k with 0.1 <= y < 1, as a fraction of 72
        // bits with 922 x 2^-64 added (biased_fraction).
        BiasedFraction biased = biased_fraction(value.bits & ~single_field::sign);
        // 3. Cut: the first 8 decimal digits of the fraction,
        // floor(fraction x 10^8 / 2^72), all that the rounding reads;
        // trailing zeros dropped, the last digit's power kept.
        put_digits(form.digits, static_cast<uint32_t>((biased.fraction * 100000000u) >> 72), 8);
        int n = 8;
        while (n > 1 && form.digits[n - 1] == '0') --n;
        form.count = static_cast<uint8_t>(n);
        form.exponent = static_cast<int16_t>(biased.k - n);
    }
    // 4. Round: seven significant digits; the 8th digit alone decides, so a
    // tie goes away from zero.
    round_decimal_form(form, display_digits);
    // 5. Lay out: the sign, then the plain form while the digits lie between
    // the 7th place before the point and the 7th place after it, otherwise
    // the exponent form d.ddddddE+xx.
    return layout_decimal_form(form, text);
}

std::string format_single(Single value) {
    char text[display_text_capacity];
    return std::string(text, format_single(value, text));
}
