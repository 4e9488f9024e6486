// The software engine. Every operation follows the same steps:
//   1. unpack the operands into sign, unbiased exponent and a normalised
//      64-bit significand (denormals and pseudo-denormals are normalised and
//      noted for the denormal-operand flag);
//   2. settle the special operands as the x87 does: unsupported formats and
//      signalling NaNs are invalid, NaNs propagate, infinities and zeros
//      follow the sign rules, invalid combinations give the default NaN;
//   3. form the exact result as a 128-bit significand whose lowest bit holds
//      a sticky bit for everything below it;
//   4. round once to the destination's significand width and exponent range
//      (gradual underflow below the smallest normal), setting PE, UE and OE.
#include "arithmetic/x87_software.h"

#include <bit>

namespace x87_software {

namespace {

constexpr uint64_t integer_bit = 0x8000000000000000ull;
constexpr uint64_t quiet_bit = 0x4000000000000000ull;

void raise(uint16_t& flags, uint16_t exceptions) { flags = static_cast<uint16_t>(flags | exceptions); }

enum class Kind { Zero, Finite, Infinity, QuietNan, SignallingNan, Unsupported };

// A finite value is significand * 2^(exponent - 63) with bit 63 set.
struct Unpacked {
    Kind kind = Kind::Zero;
    bool sign = false;
    bool denormal = false;
    int32_t exponent = 0;
    uint64_t significand = 0;
};

bool is_nan(const Unpacked& u) { return u.kind == Kind::QuietNan || u.kind == Kind::SignallingNan; }

Unpacked unpack(ExtendedReal x) {
    Unpacked u;
    u.sign = (x.sign_exponent & 0x8000) != 0;
    int32_t biased = x.sign_exponent & 0x7FFF;
    uint64_t m = x.significand;
    if (biased == 0) {
        if (m == 0) return u;
        // Denormal (integer bit clear) or pseudo-denormal (set): both weigh
        // as exponent 1.
        int shift = std::countl_zero(m);
        u.kind = Kind::Finite;
        u.denormal = true;
        u.exponent = 1 - extended_bias - shift;
        u.significand = m << shift;
        return u;
    }
    u.significand = m;
    if (!(m & integer_bit)) {
        // Unnormal, pseudo-infinity, pseudo-NaN.
        u.kind = Kind::Unsupported;
        return u;
    }
    if (biased == 0x7FFF) {
        if ((m << 1) == 0)
            u.kind = Kind::Infinity;
        else
            u.kind = (m & quiet_bit) ? Kind::QuietNan : Kind::SignallingNan;
        return u;
    }
    u.kind = Kind::Finite;
    u.exponent = biased - extended_bias;
    return u;
}

// The common case, a normal finite number, without the classification.
bool is_normal(ExtendedReal x) {
    uint32_t biased = x.sign_exponent & 0x7FFFu;
    return biased - 1u < 0x7FFEu && (x.significand & integer_bit) != 0;
}

Unpacked unpack_normal(ExtendedReal x) {
    Unpacked u;
    u.kind = Kind::Finite;
    u.sign = (x.sign_exponent & 0x8000) != 0;
    u.exponent = static_cast<int32_t>(x.sign_exponent & 0x7FFF) - extended_bias;
    u.significand = x.significand;
    return u;
}

constexpr ExtendedReal default_nan = {0xC000000000000000ull, 0xFFFF};

ExtendedReal make_zero(bool sign) { return {0, static_cast<uint16_t>(sign ? 0x8000 : 0)}; }
ExtendedReal make_infinity(bool sign) { return {integer_bit, static_cast<uint16_t>(sign ? 0xFFFF : 0x7FFF)}; }
ExtendedReal make_nan(const Unpacked& u) {
    return {u.significand | quiet_bit, static_cast<uint16_t>(u.sign ? 0xFFFF : 0x7FFF)};
}

// --- 128-bit helpers ------------------------------------------------------------

struct Wide {
    uint64_t hi = 0;
    uint64_t lo = 0;
};

// Shifts right by `count`, ORing every bit shifted out into bit 0.
Wide shift_right_sticky(Wide w, int32_t count) {
    if (count <= 0) return w;
    if (count >= 128) return {0, (w.hi | w.lo) != 0 ? 1u : 0u};
    if (count >= 64) {
        uint64_t lost = w.lo | (count > 64 ? w.hi << (128 - count) : 0);
        uint64_t lo = count == 64 ? w.hi : w.hi >> (count - 64);
        return {0, lo | (lost != 0 ? 1u : 0u)};
    }
    uint64_t lost = w.lo << (64 - count);
    return {w.hi >> count, (w.hi << (64 - count)) | (w.lo >> count) | (lost != 0 ? 1u : 0u)};
}

Wide shift_left(Wide w, int count) {
    if (count <= 0) return w;
    if (count >= 64) return {w.lo << (count - 64), 0};
    return {(w.hi << count) | (w.lo >> (64 - count)), w.lo << count};
}

int leading_zeros(Wide w) { return w.hi != 0 ? std::countl_zero(w.hi) : 64 + std::countl_zero(w.lo); }

Wide multiply(uint64_t a, uint64_t b) {
    uint64_t a_lo = a & 0xFFFFFFFFu, a_hi = a >> 32;
    uint64_t b_lo = b & 0xFFFFFFFFu, b_hi = b >> 32;
    uint64_t ll = a_lo * b_lo, lh = a_lo * b_hi, hl = a_hi * b_lo, hh = a_hi * b_hi;
    uint64_t middle = (ll >> 32) + (lh & 0xFFFFFFFFu) + (hl & 0xFFFFFFFFu);
    return {hh + (lh >> 32) + (hl >> 32) + (middle >> 32), (middle << 32) | (ll & 0xFFFFFFFFu)};
}

// (high:low) / divisor for high < divisor and a divisor with bit 63 set:
// two steps of schoolbook division in 32-bit digits.
uint64_t divide(uint64_t high, uint64_t low, uint64_t divisor, uint64_t& remainder) {
    constexpr uint64_t base = 0x100000000ull;
    uint64_t d1 = divisor >> 32, d0 = divisor & 0xFFFFFFFFu;
    uint64_t n1 = low >> 32, n0 = low & 0xFFFFFFFFu;

    uint64_t q1 = high / d1, r = high - q1 * d1;
    while (q1 >= base || q1 * d0 > ((r << 32) | n1)) {
        --q1;
        r += d1;
        if (r >= base) break;
    }
    uint64_t partial = (high << 32) + n1 - q1 * divisor;

    uint64_t q0 = partial / d1;
    r = partial - q0 * d1;
    while (q0 >= base || q0 * d0 > ((r << 32) | n0)) {
        --q0;
        r += d1;
        if (r >= base) break;
    }
    remainder = (partial << 32) + n0 - q0 * divisor;
    return (q1 << 32) + q0;
}

// --- rounding ---------------------------------------------------------------

struct Format {
    int precision_bits;
    int32_t min_exponent;  // of the smallest normal
    int32_t max_exponent;
};

constexpr Format double_format = {53, -1022, 1023};
constexpr Format single_format = {24, -126, 127};

Format extended_format(uint16_t control) {
    switch (control & x87_control::precision_mask) {
    case x87_control::precision_24: return {24, 1 - extended_bias, extended_bias};
    case x87_control::precision_53: return {53, 1 - extended_bias, extended_bias};
    default: return {64, 1 - extended_bias, extended_bias};
    }
}

// A rounded finite result: significand * 2^(exponent - 63). A subnormal one
// has exponent == min_exponent and bit 63 clear; zero has a zero significand.
struct Rounded {
    bool sign = false;
    bool infinite = false;
    int32_t exponent = 0;
    uint64_t significand = 0;
};

// The top `precision_bits` bits of w.hi, and whether to round them up.
struct Cut {
    uint64_t kept = 0;
    bool inexact = false;
    bool up = false;
};

Cut cut(Wide w, int precision_bits, bool sign, uint16_t control) {
    int dropped = 64 - precision_bits;
    Cut c;
    uint64_t guard;
    bool sticky;
    if (dropped == 0) {
        c.kept = w.hi;
        guard = w.lo >> 63;
        sticky = (w.lo << 1) != 0;
    } else {
        uint64_t below = w.hi & ((uint64_t{1} << dropped) - 1);
        c.kept = w.hi >> dropped;
        guard = (below >> (dropped - 1)) & 1;
        sticky = (below & ((uint64_t{1} << (dropped - 1)) - 1)) != 0 || w.lo != 0;
    }
    c.inexact = guard != 0 || sticky;
    switch (control & x87_control::rounding_mask) {
    case x87_control::round_nearest: c.up = guard != 0 && (sticky || (c.kept & 1) != 0); break;
    case x87_control::round_down: c.up = c.inexact && sign; break;
    case x87_control::round_up: c.up = c.inexact && !sign; break;
    default: break;
    }
    return c;
}

// Rounds (w.hi:w.lo) * 2^(exponent - 127), w.hi bit 63 set, to the format.
// The x87 calls a result tiny when, rounded to the precision with an
// unbounded exponent, it lies below the smallest normal; under the masked
// response it then raises underflow only if the denormalised result is
// inexact.
Rounded round_to(bool sign, int32_t exponent, Wide w, Format format, uint16_t control, uint16_t& flags) {
    bool tiny = exponent < format.min_exponent;
    if (tiny && exponent == format.min_exponent - 1) {
        Cut unbounded = cut(w, format.precision_bits, sign, control);
        uint64_t all_ones = format.precision_bits == 64 ? ~uint64_t{0} : (uint64_t{1} << format.precision_bits) - 1;
        if (unbounded.up && unbounded.kept == all_ones) tiny = false;
    }
    if (exponent < format.min_exponent) {
        w = shift_right_sticky(w, format.min_exponent - exponent);
        exponent = format.min_exponent;
    }
    int dropped = 64 - format.precision_bits;
    Cut c = cut(w, format.precision_bits, sign, control);
    uint64_t kept = c.kept;
    if (c.up) {
        ++kept;
        bool carry = format.precision_bits == 64 ? kept == 0 : (kept >> format.precision_bits) != 0;
        if (carry) {
            kept = uint64_t{1} << (format.precision_bits - 1);
            ++exponent;
        }
    }
    if (c.inexact) {
        raise(flags, x87_flag::precision);
        if (tiny) raise(flags, x87_flag::underflow);
    }
    Rounded r;
    r.sign = sign;
    if (exponent > format.max_exponent) {
        raise(flags, static_cast<uint16_t>(x87_flag::overflow | x87_flag::precision));
        bool to_infinity = false;
        switch (control & x87_control::rounding_mask) {
        case x87_control::round_nearest: to_infinity = true; break;
        case x87_control::round_down: to_infinity = sign; break;
        case x87_control::round_up: to_infinity = !sign; break;
        default: break;
        }
        if (to_infinity) {
            r.infinite = true;
            return r;
        }
        r.exponent = format.max_exponent;
        r.significand = ~uint64_t{0} << dropped;
        return r;
    }
    r.exponent = exponent;
    r.significand = kept << dropped;
    return r;
}

ExtendedReal pack_extended(const Rounded& r) {
    uint16_t sign = r.sign ? 0x8000 : 0;
    if (r.infinite) return make_infinity(r.sign);
    if (r.significand == 0) return {0, sign};
    if (!(r.significand & integer_bit)) return {r.significand, sign};
    return {r.significand, static_cast<uint16_t>(sign | (r.exponent + extended_bias))};
}

ExtendedReal round_extended(bool sign, int32_t exponent, Wide w, uint16_t control, uint16_t& flags) {
    return pack_extended(round_to(sign, exponent, w, extended_format(control), control, flags));
}

// --- the special operands of the four operations ------------------------

// Settles unsupported and NaN operands; false when both are numbers.
bool settle_nans(const Unpacked& a, const Unpacked& b, uint16_t& flags, ExtendedReal& result) {
    if (a.kind == Kind::Unsupported || b.kind == Kind::Unsupported) {
        raise(flags, x87_flag::invalid);
        result = default_nan;
        return true;
    }
    if (!is_nan(a) && !is_nan(b)) return false;
    if (a.kind == Kind::SignallingNan || b.kind == Kind::SignallingNan) raise(flags, x87_flag::invalid);
    if (is_nan(a) && is_nan(b)) {
        // The one with the larger significand (so a quiet NaN wins over a
        // signalling one); on a tie, the positive one.
        if (a.significand != b.significand)
            result = make_nan(b.significand > a.significand ? b : a);
        else
            result = make_nan(a.sign ? b : a);
    } else {
        result = make_nan(is_nan(a) ? a : b);
    }
    return true;
}

void note_denormals(const Unpacked& a, const Unpacked& b, uint16_t& flags) {
    if (a.denormal || b.denormal) raise(flags, x87_flag::denormal);
}

ExtendedReal add_finite(Unpacked a, Unpacked b, uint16_t control, uint16_t& flags);

ExtendedReal add_signed(Unpacked a, Unpacked b, uint16_t control, uint16_t& flags) {
    bool round_down = (control & x87_control::rounding_mask) == x87_control::round_down;
    if (a.kind == Kind::Infinity || b.kind == Kind::Infinity) {
        if (a.kind == Kind::Infinity && b.kind == Kind::Infinity && a.sign != b.sign) {
            raise(flags, x87_flag::invalid);
            return default_nan;
        }
        note_denormals(a, b, flags);
        return make_infinity(a.kind == Kind::Infinity ? a.sign : b.sign);
    }
    note_denormals(a, b, flags);
    if (a.kind == Kind::Zero && b.kind == Kind::Zero) return make_zero(a.sign == b.sign ? a.sign : round_down);
    if (b.kind == Kind::Zero) return round_extended(a.sign, a.exponent, {a.significand, 0}, control, flags);
    if (a.kind == Kind::Zero) return round_extended(b.sign, b.exponent, {b.significand, 0}, control, flags);
    return add_finite(a, b, control, flags);
}

// Two finite nonzero numbers, signs as they are added.
ExtendedReal add_finite(Unpacked a, Unpacked b, uint16_t control, uint16_t& flags) {
    bool round_down = (control & x87_control::rounding_mask) == x87_control::round_down;
    // The larger exponent first; b aligned to it.
    if (b.exponent > a.exponent || (b.exponent == a.exponent && b.significand > a.significand)) {
        Unpacked t = a;
        a = b;
        b = t;
    }
    int32_t exponent = a.exponent;
    Wide x = {a.significand, 0};
    Wide y = shift_right_sticky({b.significand, 0}, a.exponent - b.exponent);
    Wide sum;
    if (a.sign == b.sign) {
        sum.lo = x.lo + y.lo;
        sum.hi = x.hi + y.hi + (sum.lo < x.lo ? 1 : 0);
        if (sum.hi < x.hi) {
            // Carry out of bit 127.
            sum = shift_right_sticky(sum, 1);
            sum.hi |= integer_bit;
            ++exponent;
        }
    } else {
        sum.lo = x.lo - y.lo;
        sum.hi = x.hi - y.hi - (x.lo < y.lo ? 1 : 0);
        if (sum.hi == 0 && sum.lo == 0) return make_zero(round_down);
        int shift = leading_zeros(sum);
        sum = shift_left(sum, shift);
        exponent -= shift;
    }
    return round_extended(a.sign, exponent, sum, control, flags);
}

// --- the common case: normal operands, 64 bits, round to nearest ------------
// Precision 64 and nearest-even are what the conversions run under; with a
// normal result the general rounding reduces to one guard bit and a sticky
// bit. Each fast routine gives up (false) where the general one must decide:
// a result outside the normal range, or one that might carry into it.

bool nearest_64(uint16_t control) {
    return (control & (x87_control::precision_mask | x87_control::rounding_mask)) ==
           (x87_control::precision_64 | x87_control::round_nearest);
}

// Without branches on the data: the normalising shift and the rounding
// increment are as often taken as not.
inline bool multiply_nearest_64(ExtendedReal a, ExtendedReal b, ExtendedReal& result, uint16_t& flags) {
    Unsigned128 product = Unsigned128{a.significand} * b.significand;
    uint64_t high = static_cast<uint64_t>(product >> 64);
    uint64_t low = static_cast<uint64_t>(product);
    // Unbiased exponent of the product with bit 127 set.
    int32_t exponent = static_cast<int32_t>(a.sign_exponent & 0x7FFF) + static_cast<int32_t>(b.sign_exponent & 0x7FFF) -
                       2 * extended_bias + 1;
    uint64_t short_by_one = (high >> 63) ^ 1;
    high = (high << short_by_one) | ((low >> 63) & short_by_one);
    low <<= short_by_one;
    exponent -= static_cast<int32_t>(short_by_one);
    // Normal and with room for a carry.
    if (exponent < 1 - extended_bias || exponent >= extended_bias) return false;
    flags = static_cast<uint16_t>(flags | (low != 0 ? x87_flag::precision : 0));
    uint64_t guard = low >> 63;
    uint64_t sticky = (low << 1) != 0;
    high += guard & (sticky | (high & 1));
    if (high == 0) {
        high = integer_bit;
        ++exponent;
    }
    uint16_t sign = static_cast<uint16_t>((a.sign_exponent ^ b.sign_exponent) & 0x8000);
    result = {high, static_cast<uint16_t>(sign | (exponent + extended_bias))};
    return true;
}

// A normal extended value stored to a binary format under round to nearest
// (stores round under the rounding control alone), when the stored value is
// normal as well.
template <int fraction_bits, int exponent_bits>
bool store_nearest(ExtendedReal value, uint16_t control, uint64_t& bits, uint16_t& flags) {
    constexpr int dropped = 63 - fraction_bits;
    constexpr int32_t bias = (1 << (exponent_bits - 1)) - 1;
    if ((control & x87_control::rounding_mask) != x87_control::round_nearest || !is_normal(value)) return false;
    int32_t exponent = static_cast<int32_t>(value.sign_exponent & 0x7FFF) - extended_bias;
    // Normal, and a carry stays below the largest exponent.
    if (exponent < 1 - bias || exponent >= bias) return false;
    uint64_t kept = value.significand >> dropped;
    uint64_t below = value.significand & ((uint64_t{1} << dropped) - 1);
    constexpr uint64_t half = uint64_t{1} << (dropped - 1);
    flags = static_cast<uint16_t>(flags | (below != 0 ? x87_flag::precision : 0));
    kept += static_cast<uint64_t>(below > half) | (static_cast<uint64_t>(below == half) & kept & 1);
    // A carry out of the significand: 2^(fraction_bits + 1) becomes 2^fraction_bits.
    uint64_t carry = kept >> (fraction_bits + 1);
    kept >>= carry;
    exponent += static_cast<int32_t>(carry);
    uint64_t sign = uint64_t{(value.sign_exponent & 0x8000u) != 0} << (fraction_bits + exponent_bits);
    uint64_t fraction = kept & ((uint64_t{1} << fraction_bits) - 1);
    bits = sign | (static_cast<uint64_t>(exponent + bias) << fraction_bits) | fraction;
    return true;
}

}  // namespace

// --- loads --------------------------------------------------------------------

ExtendedReal load_single(uint32_t bits, uint16_t& flags) {
    uint16_t sign = static_cast<uint16_t>((bits >> 31) << 15);
    uint32_t biased = (bits & single_field::exponent) >> single_field::fraction_bits;
    uint64_t fraction = bits & single_field::fraction;
    if (biased == 0) {
        if (fraction == 0) return {0, sign};
        raise(flags, x87_flag::denormal);
        int shift = std::countl_zero(fraction);
        int32_t exponent = (63 - shift) - 149;
        return {fraction << shift, static_cast<uint16_t>(sign | (exponent + extended_bias))};
    }
    if (biased == 0xFF) {
        if (fraction == 0) return {integer_bit, static_cast<uint16_t>(sign | 0x7FFF)};
        if (!(fraction & 0x400000u)) raise(flags, x87_flag::invalid);
        return {integer_bit | quiet_bit | (fraction << 40), static_cast<uint16_t>(sign | 0x7FFF)};
    }
    return {integer_bit | (fraction << 40),
            static_cast<uint16_t>(sign | (static_cast<int32_t>(biased) - 127 + extended_bias))};
}

ExtendedReal load_double(uint64_t bits, uint16_t& flags) {
    uint16_t sign = static_cast<uint16_t>((bits >> 63) << 15);
    uint32_t biased = static_cast<uint32_t>((bits >> 52) & 0x7FF);
    uint64_t fraction = bits & 0xFFFFFFFFFFFFFull;
    if (biased == 0) {
        if (fraction == 0) return {0, sign};
        raise(flags, x87_flag::denormal);
        int shift = std::countl_zero(fraction);
        int32_t exponent = (63 - shift) - 1074;
        return {fraction << shift, static_cast<uint16_t>(sign | (exponent + extended_bias))};
    }
    if (biased == 0x7FF) {
        if (fraction == 0) return {integer_bit, static_cast<uint16_t>(sign | 0x7FFF)};
        if (!(fraction & 0x8000000000000ull)) raise(flags, x87_flag::invalid);
        return {integer_bit | quiet_bit | (fraction << 11), static_cast<uint16_t>(sign | 0x7FFF)};
    }
    return {integer_bit | (fraction << 11),
            static_cast<uint16_t>(sign | (static_cast<int32_t>(biased) - 1023 + extended_bias))};
}

ExtendedReal load_int64(int64_t value, uint16_t&) {
    if (value == 0) return {};
    uint16_t sign = static_cast<uint16_t>(value < 0 ? 0x8000 : 0);
    uint64_t magnitude = value < 0 ? ~static_cast<uint64_t>(value) + 1 : static_cast<uint64_t>(value);
    int shift = std::countl_zero(magnitude);
    return {magnitude << shift, static_cast<uint16_t>(sign | (63 - shift + extended_bias))};
}

// --- arithmetic ---------------------------------------------------------------

ExtendedReal add(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags) {
    if (is_normal(a) && is_normal(b)) return add_finite(unpack_normal(a), unpack_normal(b), control, flags);
    Unpacked x = unpack(a), y = unpack(b);
    ExtendedReal result;
    if (settle_nans(x, y, flags, result)) return result;
    return add_signed(x, y, control, flags);
}

ExtendedReal sub(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags) {
    if (is_normal(a) && is_normal(b)) {
        Unpacked y = unpack_normal(b);
        y.sign = !y.sign;
        return add_finite(unpack_normal(a), y, control, flags);
    }
    Unpacked x = unpack(a), y = unpack(b);
    ExtendedReal result;
    if (settle_nans(x, y, flags, result)) return result;
    y.sign = !y.sign;
    return add_signed(x, y, control, flags);
}

ExtendedReal mul(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags) {
    bool normal = is_normal(a) && is_normal(b);
    if (normal && nearest_64(control)) {
        ExtendedReal product;
        if (multiply_nearest_64(a, b, product, flags)) return product;
    }
    Unpacked x = normal ? unpack_normal(a) : unpack(a), y = normal ? unpack_normal(b) : unpack(b);
    ExtendedReal result;
    if (!normal && settle_nans(x, y, flags, result)) return result;
    bool sign = x.sign != y.sign;
    if (x.kind == Kind::Infinity || y.kind == Kind::Infinity) {
        if (x.kind == Kind::Zero || y.kind == Kind::Zero) {
            raise(flags, x87_flag::invalid);
            return default_nan;
        }
        note_denormals(x, y, flags);
        return make_infinity(sign);
    }
    note_denormals(x, y, flags);
    if (x.kind == Kind::Zero || y.kind == Kind::Zero) return make_zero(sign);
    Wide product = multiply(x.significand, y.significand);
    int32_t exponent = x.exponent + y.exponent + 1;
    if (!(product.hi & integer_bit)) {
        product = shift_left(product, 1);
        --exponent;
    }
    return round_extended(sign, exponent, product, control, flags);
}

ExtendedReal multiply_chain(ExtendedReal x, const ExtendedReal* const* factors, int count, uint16_t control,
                            uint16_t& flags) {
    int i = 0;
    if (nearest_64(control) && is_normal(x)) {
        // The products in registers while they stay normal with room for a
        // carry; from the first one that does not, mul() takes over.
        uint64_t significand = x.significand;
        int32_t biased = x.sign_exponent & 0x7FFF;
        uint16_t sign = x.sign_exponent & 0x8000;
        uint64_t inexact = 0;
        for (; i < count; ++i) {
            const ExtendedReal& f = *factors[i];
            if (!is_normal(f)) break;
            Unsigned128 product = Unsigned128{significand} * f.significand;
            uint64_t high = static_cast<uint64_t>(product >> 64);
            uint64_t low = static_cast<uint64_t>(product);
            int32_t exponent = biased + static_cast<int32_t>(f.sign_exponent & 0x7FFF) - extended_bias + 1;
            uint64_t short_by_one = (high >> 63) ^ 1;
            high = (high << short_by_one) | ((low >> 63) & short_by_one);
            low <<= short_by_one;
            exponent -= static_cast<int32_t>(short_by_one);
            if (exponent < 1 || exponent >= 0x7FFE) break;
            inexact |= low;
            high += (low >> 63) & (static_cast<uint64_t>((low << 1) != 0) | (high & 1));
            if (high == 0) {
                high = integer_bit;
                ++exponent;
            }
            significand = high;
            biased = exponent;
            sign = static_cast<uint16_t>(sign ^ (f.sign_exponent & 0x8000));
        }
        if (inexact != 0) raise(flags, x87_flag::precision);
        x = {significand, static_cast<uint16_t>(sign | biased)};
    }
    for (; i < count; ++i) x = mul(x, *factors[i], control, flags);
    return x;
}

ExtendedReal div(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags) {
    bool normal = is_normal(a) && is_normal(b);
    Unpacked x = normal ? unpack_normal(a) : unpack(a), y = normal ? unpack_normal(b) : unpack(b);
    ExtendedReal result;
    if (!normal && settle_nans(x, y, flags, result)) return result;
    bool sign = x.sign != y.sign;
    if (x.kind == Kind::Infinity) {
        if (y.kind == Kind::Infinity) {
            raise(flags, x87_flag::invalid);
            return default_nan;
        }
        note_denormals(x, y, flags);
        return make_infinity(sign);
    }
    if (y.kind == Kind::Infinity) {
        note_denormals(x, y, flags);
        return make_zero(sign);
    }
    if (y.kind == Kind::Zero) {
        if (x.kind == Kind::Zero) {
            raise(flags, x87_flag::invalid);
            return default_nan;
        }
        raise(flags, x87_flag::zero_divide);
        return make_infinity(sign);
    }
    note_denormals(x, y, flags);
    if (x.kind == Kind::Zero) return make_zero(sign);

    // Quotient digits: one integer bit, one 64-bit fraction digit, and from
    // the remainder the next bit and whether anything follows it.
    uint64_t dividend = x.significand, divisor = y.significand;
    bool integer = dividend >= divisor;
    uint64_t remainder = integer ? dividend - divisor : dividend;
    uint64_t digit = divide(remainder, 0, divisor, remainder);
    int32_t exponent = x.exponent - y.exponent;
    Wide quotient;
    if (integer) {
        quotient = {integer_bit | (digit >> 1), (digit << 63) | (remainder != 0 ? 1u : 0u)};
    } else {
        bool half = remainder >= divisor - remainder;  // 2 * remainder >= divisor
        bool rest = half ? remainder != divisor - remainder : remainder != 0;
        quotient = {digit, (half ? integer_bit : 0) | (rest ? 1u : 0u)};
        --exponent;
    }
    return round_extended(sign, exponent, quotient, control, flags);
}

int compare(ExtendedReal a, ExtendedReal b, uint16_t& flags) {
    Unpacked x = unpack(a), y = unpack(b);
    if (x.kind == Kind::Unsupported || y.kind == Kind::Unsupported || is_nan(x) || is_nan(y)) {
        raise(flags, x87_flag::invalid);
        return 2;
    }
    note_denormals(x, y, flags);
    if (x.kind == Kind::Zero && y.kind == Kind::Zero) return 0;
    // Order on magnitude classes: zero < finite < infinity, then exponent
    // and significand; the sign flips the order.
    auto magnitude_less = [](const Unpacked& p, const Unpacked& q) {
        auto rank = [](Kind k) { return k == Kind::Zero ? 0 : k == Kind::Finite ? 1 : 2; };
        if (rank(p.kind) != rank(q.kind)) return rank(p.kind) < rank(q.kind);
        if (p.kind != Kind::Finite) return false;
        if (p.exponent != q.exponent) return p.exponent < q.exponent;
        return p.significand < q.significand;
    };
    bool x_negative = x.sign && x.kind != Kind::Zero;
    bool y_negative = y.sign && y.kind != Kind::Zero;
    if (x_negative != y_negative) return x_negative ? -1 : 1;
    if (magnitude_less(x, y)) return x_negative ? 1 : -1;
    if (magnitude_less(y, x)) return x_negative ? -1 : 1;
    return 0;
}

// --- stores ---------------------------------------------------------------------

namespace {

// The store of an extended value into a binary format with `fraction_bits`
// fraction bits: the layout differs only in widths.
struct BinaryLayout {
    Format format;
    int fraction_bits;
    int exponent_bits;
};

constexpr BinaryLayout double_layout = {double_format, 52, 11};
constexpr BinaryLayout single_layout = {single_format, 23, 8};

uint64_t store_binary(ExtendedReal value, const BinaryLayout& layout, uint16_t control, uint16_t& flags) {
    Unpacked u = unpack(value);
    int total_bits = 1 + layout.exponent_bits + layout.fraction_bits;
    uint64_t sign = uint64_t{u.sign ? 1u : 0u} << (total_bits - 1);
    uint64_t exponent_ones = ((uint64_t{1} << layout.exponent_bits) - 1) << layout.fraction_bits;
    uint64_t fraction_mask = (uint64_t{1} << layout.fraction_bits) - 1;
    int fraction_shift = 63 - layout.fraction_bits;
    switch (u.kind) {
    case Kind::Zero: return sign;
    case Kind::Infinity: return sign | exponent_ones;
    case Kind::Unsupported:
        raise(flags, x87_flag::invalid);
        return (uint64_t{1} << (total_bits - 1)) | exponent_ones | (uint64_t{1} << (layout.fraction_bits - 1));
    case Kind::SignallingNan:
        raise(flags, x87_flag::invalid);
        [[fallthrough]];
    case Kind::QuietNan: return sign | exponent_ones | (((u.significand | quiet_bit) >> fraction_shift) & fraction_mask);
    case Kind::Finite: break;
    }
    Rounded r = round_to(u.sign, u.exponent, {u.significand, 0}, layout.format, control, flags);
    if (r.infinite) return sign | exponent_ones;
    uint64_t fraction = (r.significand >> fraction_shift) & fraction_mask;
    if (!(r.significand & integer_bit)) return sign | fraction;
    uint64_t bias = (uint64_t{1} << (layout.exponent_bits - 1)) - 1;
    uint64_t biased = static_cast<uint64_t>(r.exponent + static_cast<int32_t>(bias));
    return sign | (biased << layout.fraction_bits) | fraction;
}

}  // namespace

uint64_t store_double(ExtendedReal value, uint16_t control, uint16_t& flags) {
    uint64_t bits;
    if (store_nearest<52, 11>(value, control, bits, flags)) return bits;
    return store_binary(value, double_layout, control, flags);
}

uint32_t store_single(ExtendedReal value, uint16_t control, uint16_t& flags) {
    uint64_t bits;
    if (store_nearest<23, 8>(value, control, bits, flags)) return static_cast<uint32_t>(bits);
    return static_cast<uint32_t>(store_binary(value, single_layout, control, flags));
}

}  // namespace x87_software
