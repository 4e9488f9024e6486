// Exact integer arithmetic for the tests and the verification tools: big
// naturals, the powers of ten rounded to 64 bits derived from them, and
// products rounded to a 64-bit significand, all without any floating-point
// arithmetic. The tests and tools read the conversion and display rules with
// these and compare the program's results against them.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace exact {

__extension__ typedef unsigned __int128 U128;

// A natural number of up to 1536 bits, 32-bit limbs, little-endian.
struct Natural {
    static constexpr size_t capacity = 48;
    std::array<uint32_t, capacity> limb{};
    size_t size = 0;  // limbs in use; the top one is non-zero

    static Natural of(uint64_t v) {
        Natural n;
        n.limb[0] = static_cast<uint32_t>(v);
        n.limb[1] = static_cast<uint32_t>(v >> 32);
        n.size = 2;
        n.trim();
        return n;
    }
    static Natural power_of_ten(unsigned n) {
        Natural p = of(1);
        for (unsigned i = 0; i < n; ++i) p.multiply(10);
        return p;
    }
    static Natural power_of_two(unsigned n) {
        Natural p = of(1);
        p.shift_left(n);
        return p;
    }
    void trim() {
        while (size > 0 && limb[size - 1] == 0) --size;
    }
    void grow(size_t n) {
        if (n > capacity) {
            std::fprintf(stderr, "exact::Natural too small\n");
            std::abort();
        }
        for (size_t i = size; i < n; ++i) limb[i] = 0;
        size = n;
    }
    void multiply(uint32_t factor) {
        uint64_t carry = 0;
        for (size_t i = 0; i < size; ++i) {
            uint64_t p = uint64_t{limb[i]} * factor + carry;
            limb[i] = static_cast<uint32_t>(p);
            carry = p >> 32;
        }
        if (carry) {
            grow(size + 1);
            limb[size - 1] = static_cast<uint32_t>(carry);
        }
    }
    void shift_left(unsigned bits) {
        if (size == 0) return;
        size_t words = bits / 32;
        unsigned rest = bits % 32;
        size_t old = size;
        grow(size + words + 1);
        for (size_t i = old; i-- > 0;) limb[i + words] = limb[i];
        for (size_t i = 0; i < words; ++i) limb[i] = 0;
        if (rest) {
            for (size_t i = size; i-- > 1;) limb[i] = (limb[i] << rest) | (limb[i - 1] >> (32 - rest));
            limb[0] <<= rest;
        }
        trim();
    }
    unsigned bit_length() const {
        if (size == 0) return 0;
        return static_cast<unsigned>((size - 1) * 32 + std::bit_width(limb[size - 1]));
    }
    bool bit(unsigned n) const {
        size_t w = n / 32;
        return w < size && ((limb[w] >> (n % 32)) & 1);
    }
    friend int compare(const Natural& a, const Natural& b) {
        if (a.size != b.size) return a.size < b.size ? -1 : 1;
        for (size_t i = a.size; i-- > 0;)
            if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
        return 0;
    }
    Natural times(const Natural& other) const {
        Natural product;
        if (size == 0 || other.size == 0) return product;
        product.grow(size + other.size);
        for (size_t i = 0; i < size; ++i) {
            uint64_t carry = 0;
            for (size_t j = 0; j < other.size; ++j) {
                uint64_t t = product.limb[i + j] + uint64_t{limb[i]} * other.limb[j] + carry;
                product.limb[i + j] = static_cast<uint32_t>(t);
                carry = t >> 32;
            }
            product.limb[i + other.size] = static_cast<uint32_t>(carry);
        }
        product.trim();
        return product;
    }
    // |a - b|
    friend Natural distance(const Natural& a, const Natural& b) {
        bool a_larger = compare(a, b) >= 0;
        Natural d = a_larger ? a : b;
        d.subtract(a_larger ? b : a);
        return d;
    }
    // this -= other, other <= this.
    void subtract(const Natural& other) {
        int64_t borrow = 0;
        for (size_t i = 0; i < size; ++i) {
            int64_t d = int64_t{limb[i]} - borrow - (i < other.size ? int64_t{other.limb[i]} : 0);
            borrow = d < 0;
            limb[i] = static_cast<uint32_t>(d + (borrow ? (int64_t{1} << 32) : 0));
        }
        trim();
    }
    // The bits [from, from + 64) as an integer.
    uint64_t bits_at(unsigned from) const {
        uint64_t v = 0;
        for (unsigned i = 0; i < 64; ++i)
            if (bit(from + i)) v |= uint64_t{1} << i;
        return v;
    }
    // Any bit below `n` set.
    bool any_below(unsigned n) const {
        for (unsigned i = 0; i < n; ++i)
            if (bit(i)) return true;
        return false;
    }
};

// A positive binary number significand x 2^lsb with the significand's top
// bit (63) set; zero has significand 0.
struct Binary64 {
    uint64_t significand = 0;
    int lsb = 0;
};

// Rounds the natural `top` x 2^lsb (with `sticky` = some lower bits were
// already non-zero) to a 64-bit significand, nearest, ties to even.
inline Binary64 round_natural(const Natural& n, int lsb, bool sticky = false) {
    unsigned length = n.bit_length();
    if (length == 0) return {};
    if (length <= 64) {
        uint64_t v = n.bits_at(0);
        return {v << (64 - length), lsb - static_cast<int>(64 - length)};
    }
    unsigned cut = length - 64;
    uint64_t q = n.bits_at(cut);
    bool half = n.bit(cut - 1);
    bool below = sticky || n.any_below(cut - 1);
    if (half && (below || (q & 1))) {
        ++q;
        if (q == 0) return {uint64_t{1} << 63, lsb + static_cast<int>(cut) + 1};
    }
    return {q, lsb + static_cast<int>(cut)};
}

// floor(2^t / d) and whether a remainder is left, by binary long division.
inline Natural divide_power_of_two(unsigned t, const Natural& d, bool& remainder) {
    Natural q, r;
    for (unsigned i = t + 1; i-- > 0;) {
        r.shift_left(1);
        if (r.size == 0 && i == t) r = Natural::of(1);
        else if (i == t) r.limb[0] |= 1;
        q.shift_left(1);
        if (compare(r, d) >= 0) {
            r.subtract(d);
            if (q.size == 0) q = Natural::of(1);
            else q.limb[0] |= 1;
        }
    }
    remainder = r.size != 0;
    return q;
}

// 10^p rounded to a 64-bit significand, for any p (exact arithmetic).
inline Binary64 rounded_power_of_ten(int p) {
    if (p >= 0) return round_natural(Natural::power_of_ten(static_cast<unsigned>(p)), 0);
    Natural d = Natural::power_of_ten(static_cast<unsigned>(-p));
    unsigned t = d.bit_length() + 66;  // a quotient of 66 or 67 bits
    bool remainder = false;
    Natural q = divide_power_of_two(t, d, remainder);
    return round_natural(q, -static_cast<int>(t), remainder);
}

// The product of two values, rounded to a 64-bit significand, nearest even.
inline Binary64 multiply(Binary64 a, Binary64 b) {
    if (a.significand == 0 || b.significand == 0) return {};
    U128 p = U128{a.significand} * b.significand;
    int length = p >> 127 ? 128 : 127;
    int cut = length - 64;
    uint64_t q = static_cast<uint64_t>(p >> cut);
    U128 rest = p & ((U128{1} << cut) - 1);
    U128 half = U128{1} << (cut - 1);
    int lsb = a.lsb + b.lsb + cut;
    if (rest > half || (rest == half && (q & 1))) {
        ++q;
        if (q == 0) return {uint64_t{1} << 63, lsb + 1};
    }
    return {q, lsb};
}

inline Binary64 of_integer(uint64_t v) {
    if (v == 0) return {};
    int z = std::countl_zero(v);
    return {v << z, -z};
}

// a >= b for positive values.
inline bool at_least(Binary64 a, Binary64 b) {
    if (a.significand == 0) return b.significand == 0;
    if (b.significand == 0) return true;
    if (a.lsb != b.lsb) return a.lsb > b.lsb;
    return a.significand >= b.significand;
}

// The table of the conversions: 10^1..10^7, 10^8..10^56 by 8, 10^64..10^320
// by 64, derived here from exact powers.
struct PowerFactors {
    std::array<Binary64, 19> positive{};
    std::array<Binary64, 19> reciprocal{};
    PowerFactors() {
        for (int i = 0; i < 19; ++i) {
            int p = i < 7 ? i + 1 : i < 14 ? 8 * (i - 6) : 64 * (i - 13);
            positive[static_cast<size_t>(i)] = rounded_power_of_ten(p);
            reciprocal[static_cast<size_t>(i)] = rounded_power_of_ten(-p);
        }
    }
    // x x 10^k by the octal digits of |k|, lowest first, each product rounded.
    Binary64 scale(Binary64 x, int k) const {
        const auto& table = k > 0 ? positive : reciprocal;
        unsigned m = static_cast<unsigned>(k < 0 ? -k : k);
        if (m > 383) std::abort();
        unsigned d0 = m % 8, d1 = m / 8 % 8, d2 = m / 64;
        if (d0) x = multiply(x, table[d0 - 1]);
        if (d1) x = multiply(x, table[7 + d1 - 1]);
        if (d2) x = multiply(x, table[14 + d2 - 1]);
        return x;
    }
};

// Rounds a positive binary value to an IEEE format with `precision`
// significand bits and minimum exponent `emin` (subnormals allowed), nearest
// even. Gives the encoded magnitude (exponent field and fraction), or
// `overflow` when the rounded value reaches 2^(emax + 1).
inline uint64_t round_to_ieee(Binary64 x, int precision, int emin, int emax, int bias, bool& overflow) {
    overflow = false;
    if (x.significand == 0) return 0;
    // Value = significand x 2^lsb; its leading bit has weight 2^(lsb + 63).
    int lead = x.lsb + 63;
    int keep_lsb = (lead < emin ? emin : lead) - (precision - 1);  // weight of the last kept bit
    int cut = keep_lsb - x.lsb;                                    // bits dropped from the significand
    uint64_t q;
    if (cut <= 0) {
        q = x.significand;  // exact (cut < 0 cannot drop bits)
        if (cut < 0) q <<= -cut;
    } else if (cut >= 65) {
        q = 0;  // far below half of the smallest unit
    } else {
        U128 s = x.significand;
        q = static_cast<uint64_t>(s >> cut);
        U128 rest = s & ((U128{1} << cut) - 1);
        U128 half = U128{1} << (cut - 1);
        if (rest > half || (rest == half && (q & 1))) ++q;
    }
    // q x 2^keep_lsb, q < 2^precision + 1.
    if (q == 0) return 0;
    int top = 63 - std::countl_zero(q);
    int exponent = keep_lsb + top;  // weight of q's leading bit
    if (exponent > emax) {
        overflow = true;
        return 0;
    }
    if (exponent < emin) return q;  // subnormal: field 0, fraction q
    uint64_t fraction = (q << (precision - 1 - top)) & ((uint64_t{1} << (precision - 1)) - 1);
    return (static_cast<uint64_t>(exponent + bias) << (precision - 1)) | fraction;
}

// --- the number display's seven digits ------------------------------------

// Whether `text` (the digits with their point and exponent as the display
// writes them, no sign) shows the positive finite Single `magnitude`, with
// 10^(k-1) <= magnitude < 10^k, rounded exactly to seven significant digits,
// ties away from zero: with D the digits on the grid 10^(k-7),
// (2D - 1) x 10^(k-7) <= 2 x magnitude < (2D + 1) x 10^(k-7).
inline bool is_seven_digit_rounding(uint32_t magnitude, int k, const std::string& text) {
    if (magnitude == 0) return text == "0";
    // The digits D and the exponent q of the text.
    uint64_t d = 0;
    int q = 0;
    bool point = false;
    size_t i = 0;
    for (; i < text.size() && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            point = true;
            continue;
        }
        d = d * 10 + static_cast<uint64_t>(text[i] - '0');
        if (point) --q;
    }
    if (i < text.size()) q += std::atoi(text.c_str() + i + 1);
    // More than seven digits cannot lie on the grid.
    int up = q - (k - 7);
    if (up < 0) return false;
    for (int u = 0; u < up; ++u) d *= 10;
    // magnitude = s x 2^e.
    uint32_t field = magnitude >> 23;
    uint64_t s = magnitude & 0x7FFFFF;
    int e = field ? static_cast<int>(field) - 150 : -149;
    if (field) s |= 0x800000;
    Natural twice = Natural::of(2 * s), low = Natural::of(2 * d - 1), high = Natural::of(2 * d + 1);
    int a = 7 - k;  // 2 x magnitude x 10^a against 2D -+ 1
    if (a >= 0) {
        twice = twice.times(Natural::power_of_ten(static_cast<unsigned>(a)));
    } else {
        low = low.times(Natural::power_of_ten(static_cast<unsigned>(-a)));
        high = high.times(Natural::power_of_ten(static_cast<unsigned>(-a)));
    }
    if (e >= 0) {
        twice.shift_left(static_cast<unsigned>(e));
    } else {
        low.shift_left(static_cast<unsigned>(-e));
        high.shift_left(static_cast<unsigned>(-e));
    }
    return compare(low, twice) <= 0 && compare(twice, high) < 0;
}

}  // namespace exact
