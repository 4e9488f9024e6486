// The number display's digits: a Single in the free format, at most seven
// significant digits, as text. The steps are numbered in format_single.
#include "decimal/display_digits.h"

#include <array>
#include <bit>
#include <cstring>

#include "decimal/conversion_control.h"
#include "decimal/display_digits_internal.h"
#include "decimal/powers_of_ten.h"

namespace {

constexpr uint32_t single_indefinite = 0xFFC00000;  // the x87's default NaN

constexpr int display_digits = 7;

// --- powers of ten against Singles: exact thresholds ----------------------
// decade_thresholds[j + 45] is the bit pattern of the smallest Single that
// is >= 10^j, for j = -45..38 (derived with exact integer arithmetic), and
// the infinity's pattern for 10^39, which no finite Single reaches.
// Singles are ordered like their bit patterns, so one integer comparison
// tells whether |value| >= 10^j.
constexpr int lowest_decade = -45;
constexpr int highest_decade = 39;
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
    0x7F800000,                                                              // 10^39
};
// clang-format on

constexpr uint32_t threshold_of_decade(int j) {
    return decade_thresholds[static_cast<size_t>(j - lowest_decade)];
}

// floor(log2 m) of a finite non-zero magnitude, subnormals included.
constexpr int binary_exponent_of(uint32_t magnitude) {
    uint32_t field = magnitude >> single_field::fraction_bits;
    return field != 0 ? static_cast<int>(field) - single_field::bias : std::bit_width(magnitude) - 1 - 149;
}

// floor(e x log10 2), by a multiplication that is exact over the Singles'
// binary exponents.
constexpr int decade_guess(int binary_exponent) { return (binary_exponent * 78913) >> 18; }

// For every binade [2^e, 2^(e+1)) of the Singles: 10^j <= 2^e < 10^(j+1)
// for the guessed j, so the binade lies in [10^j, 10^(j+2)) and its values
// have the decimal exponent j + 1 or j + 2.
constexpr bool decade_guess_brackets_each_binade = [] {
    for (int e = -149; e <= 127; ++e) {
        uint32_t power_of_two = e < -126 ? uint32_t{1} << (e + 149) : static_cast<uint32_t>(e + 127) << 23;
        int j = decade_guess(e);
        if (j < lowest_decade || j + 1 > highest_decade) return false;
        if (threshold_of_decade(j) > power_of_two || threshold_of_decade(j + 1) <= power_of_two) return false;
    }
    return true;
}();
static_assert(decade_guess_brackets_each_binade);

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
    // floor(log2 m), then j = floor(log2 m x log10 2): 10^j <= m < 10^(j+2)
    // (decade_guess_brackets_each_binade below), so one threshold settles it.
    int j = decade_guess(binary_exponent_of(magnitude));
    return j + 1 + (magnitude >= threshold_of_decade(j + 1) ? 1 : 0);
}

[[gnu::noinline]] BiasedFraction biased_fraction(uint32_t magnitude) {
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

namespace {

// A positive value of the 80-bit format as significand x 2^(exponent - 63),
// bit 63 of the significand set.
struct ScaledValue {
    uint64_t significand;
    int exponent;
};

// x times a table factor, rounded to nearest (ties to even) at 64 bits as the
// unit's multiplication at 64-bit precision rounds it; the dropped bits join
// `dropped`.
inline ScaledValue times_factor(ScaledValue x, const ExtendedReal& factor, uint64_t& dropped) {
    Unsigned128 product = Unsigned128{x.significand} * factor.significand;
    // The product of two significands lies in [2^126, 2^128): at most one
    // bit to shift.
    int short_by_one = static_cast<int>(product >> 127) ^ 1;
    product <<= short_by_one;
    auto high = static_cast<uint64_t>(product >> 64);
    auto low = static_cast<uint64_t>(product);
    dropped |= low;
    uint64_t up = (low >> 63) & (static_cast<uint64_t>((low << 1) != 0) | (high & 1));
    high += up;
    // A carry out of the significand makes it 2^64, one binade up.
    int carried = high == 0 && up != 0 ? 1 : 0;
    high |= uint64_t(carried) << 63;
    int exponent = x.exponent + (static_cast<int>(factor.sign_exponent) - extended_bias) + 1 - short_by_one + carried;
    return {high, exponent};
}

}  // namespace

[[gnu::noinline]] BiasedFraction biased_fraction_in_integers(uint32_t magnitude, int k, uint16_t& flags) {
    // The same steps as biased_fraction, the unit's products worked out in
    // integers.
    // 1. m exactly in the 80-bit format: the Single's significand, subnormal
    // or not, shifted up to bit 63.
    uint32_t significand = magnitude & single_field::fraction;
    if (magnitude >= single_field::integer_bit) significand |= single_field::integer_bit;
    ScaledValue y = {uint64_t{significand} << std::countl_zero(uint64_t{significand}),
                     binary_exponent_of(magnitude)};
    // The chain of 10^-k: the factors of its two low octal digits (|k| <= 45),
    // 1 for a zero digit, which multiplies exactly.
    const ChainFactors& factors = chain_factors[k > 0 ? 1 : 0];
    unsigned digits = static_cast<unsigned>(k < 0 ? -k : k);
    uint64_t dropped = 0;
    y = times_factor(y, factors[0][digits & 7], dropped);
    y = times_factor(y, factors[1][digits >> 3], dropped);
    // 2. A y rounded up to (almost) 1 is taken down one decade.
    if (y.exponent >= 0 || (y.exponent == -1 && y.significand >= one_less_bias.significand)) [[unlikely]] {
        y = times_factor(y, power_table(PowerHalf::Reciprocal)[0], dropped);
        ++k;
    }
    flags = dropped != 0 ? x87_flag::precision : 0;
    // 3. y as a fraction of 72 bits, plus the bias (y.exponent in -4..-1).
    return {(Unsigned128{y.significand} << (y.exponent + 9)) + bias_in_72_bit_units, k};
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

namespace {

// The layout below stores eight digits at a time as one word.
static_assert(std::endian::native == std::endian::little, "digit words are laid out lowest byte first");

constexpr uint64_t ascii_zeros = 0x3030303030303030;

inline void store_word(char* at, uint64_t word) { std::memcpy(at, &word, sizeof word); }

// The eight decimal digits of d < 10^8, one a byte, the first in the lowest
// byte (digit values, not yet characters): split in halves of four digits,
// the halves in pairs, the pairs in digits, every lane of the word at once.
// Each quotient is a multiplication and a shift that is exact below the
// lane's bound (10486 / 2^20 for x / 100 with x < 10^4, 103 / 2^10 for
// x / 10 with x < 100), and no product reaches into the next lane.
inline uint64_t digit_bytes(uint32_t d) {
    uint64_t halves = (d / 10000) | (uint64_t{d % 10000} << 32);
    uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007F;
    uint64_t pairs = hundreds | ((halves - hundreds * 100) << 16);
    uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000F;
    return tens | ((pairs - tens * 10) << 8);
}

// The value D x 10^(k - 7) (10^6 <= D < 10^7) in the plain or the exponent
// form, D's trailing zeros left out, into `text` (the sign is the caller's);
// gives its length.
size_t layout_seven_digits(uint32_t seven, int k, char* text) {
    // D's digits with a zero after them as the eighth; n of them count.
    uint64_t digits = digit_bytes(seven * 10);
    int n = 8 - static_cast<int>(static_cast<unsigned>(std::countl_zero(digits | 1)) / 8);
    digits += ascii_zeros;
    if (k >= 1 && k <= 7) {
        // Between 1 and 10^7: k digits before the point, the rest of the n
        // after it, no point when none is left.
        store_word(text, digits);
        if (n <= k) return static_cast<size_t>(k);
        text[k] = '.';
        store_word(text + 1 + k, digits >> (8 * k));
        return static_cast<size_t>(1 + n);
    }
    if (k <= 0 && n - k <= 7) {
        // Below 1, the last digit at most 7 places after the point: the
        // point, -k zeros, the digits.
        text[0] = '.';
        store_word(text + 1, ascii_zeros);
        store_word(text + 1 - k, digits);
        return static_cast<size_t>(1 - k + n);
    }
    // The exponent form: d[.ddd]E+xx.
    text[0] = static_cast<char>(digits);
    size_t length = 1;
    if (n > 1) {
        text[1] = '.';
        store_word(text + 2, digits >> 8);
        length = static_cast<size_t>(1 + n);
    }
    int e = k - 1;
    unsigned magnitude = static_cast<unsigned>(e < 0 ? -e : e);  // at most 45
    text[length] = 'E';
    text[length + 1] = e < 0 ? '-' : '+';
    text[length + 2] = static_cast<char>('0' + magnitude / 10);
    text[length + 3] = static_cast<char>('0' + magnitude % 10);
    return length + 4;
}

}  // namespace

namespace {

// 10^(8 - k) x 2^3 for k = 0..8.
// clang-format off
constexpr std::array<uint32_t, 9> straight_scales = {
    800000000, 80000000, 8000000, 800000, 80000, 8000, 800, 80, 8,
};
// clang-format on

// The first eight digits of the biased fraction for 0.1 <= m < 10^8 (k = 0
// .. 8), straight from m = s x 2^(e - 23): floor(s x 10^(8 - k) x 2^(e - 23)).
// The chain's y, times 10^8, is that product z within 2^-63 of its size, at
// most 1.1 x 10^-11, and the bias adds 922 x 10^8 / 2^64, about 5.0 x
// 10^-9. With e >= -4, z is a multiple of 2^-27, about 7.5 x 10^-9, so
// bias and error together move it past no integer: the digits are those of
// z itself, and y stays far below 1 - 922 x 2^-64 (no decade to take down).
// The unit's products are the one factor 10^-k for k >= 1, none for k = 0.
// That factor's significand ends in at most two zero bits (powers_of_ten.cpp
// holds that for every reciprocal power), so when s is not 1, 3, 5 or 7
// times a power of two the product has more than 64 significant bits and is
// inexact; false for those few (the chain decides whether their product is
// exact) and outside the range.
inline bool straight_eight_digits(uint32_t magnitude, int k, uint32_t& digits, uint16_t& flags) {
    if (k < 0 || k > 8) return false;
    uint32_t s = (magnitude & single_field::fraction) | single_field::integer_bit;
    if (k > 0 && (s >> std::countr_zero(s)) < 8) [[unlikely]]
        return false;
    int e = binary_exponent_of(magnitude);  // -4 .. 26
    digits = static_cast<uint32_t>((uint64_t{s} * straight_scales[static_cast<size_t>(k)]) >> (26 - e));
    flags = k > 0 ? x87_flag::precision : 0;
    return true;
}

}  // namespace

size_t format_single(Single value, char* text, PlusSign plus) {
    uint32_t magnitude = value.bits & ~single_field::sign;
    bool negative = (value.bits & single_field::sign) != 0;
    // 1. Decode: zero and the special values have their whole form at once.
    if (magnitude - 1 >= single_field::exponent - 1) [[unlikely]] {
        DecimalForm form;
        settle_special(value, form);
        size_t length = layout_decimal_form(form, text);
        if (plus == PlusSign::Blank || form.sign != ' ') return length;
        std::memmove(text, text + 1, length - 1);
        return length - 1;
    }
    // 2. Scale: y = m x 10^-k with 0.1 <= y < 1, as a fraction of 72 bits
    // with 922 x 2^-64 added; 3. cut: the first 8 decimal digits of the
    // fraction, floor(fraction x 10^8 / 2^72), all that the rounding reads.
    // The unit's products are worked out in integers (from 0.1 to 10^8
    // the digits come straight from m) and their precision exception
    // handed to the unit; under a control word that would treat it
    // otherwise the unit computes them.
    int k = decimal_exponent_of(Single{magnitude});
    uint32_t eight = 0;
    uint16_t flags = 0;
    if (!straight_eight_digits(magnitude, k, eight, flags)) {
        BiasedFraction biased = biased_fraction_in_integers(magnitude, k, flags);
        eight = static_cast<uint32_t>((biased.fraction * 100000000u) >> 72);
        k = biased.k;
    }
    if (!fp_end_quiet_step(flags)) [[unlikely]] {
        BiasedFraction biased = biased_fraction(magnitude);
        eight = static_cast<uint32_t>((biased.fraction * 100000000u) >> 72);
        k = biased.k;
    }
    // 4. Round: seven significant digits; the 8th digit alone decides, so a
    // tie goes away from zero. A carry through all seven is 10^6 a decade up.
    uint32_t seven = (eight + 5) / 10;
    if (seven == 10000000) [[unlikely]] {
        seven = 1000000;
        ++k;
    }
    // 5. Lay out: the sign, then the plain form while the digits lie between
    // the 7th place before the point and the 7th place after it, otherwise
    // the exponent form d.ddddddE+xx.
    size_t sign_length = 0;
    if (negative || plus == PlusSign::Blank) text[sign_length++] = negative ? '-' : ' ';
    return sign_length + layout_seven_digits(seven, k, text + sign_length);
}

std::string format_single(Single value) {
    char text[display_text_capacity];
    return std::string(text, format_single(value, text));
}
