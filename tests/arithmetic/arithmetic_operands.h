// Random and edge operands for the differential runs of the two arithmetic
// engines (the unit test and tools/engine_differential).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "arithmetic/x87_engines.h"

namespace arithmetic_operands {

// splitmix64: small, fast, and good enough to spread operands.
struct Random {
    uint64_t state;
    explicit Random(uint64_t seed) : state(seed) {}
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
};

// An operand by its sign-and-exponent word and its significand.
constexpr ExtendedReal x(uint16_t sign_exponent, uint64_t significand) { return {significand, sign_exponent}; }

// Operands the tests name (`using namespace arithmetic_operands::named;`).
namespace named {
constexpr ExtendedReal zero = x(0x0000, 0), minus_zero = x(0x8000, 0);
constexpr ExtendedReal one = x(0x3FFF, 0x8000000000000000), minus_one = x(0xBFFF, 0x8000000000000000);
constexpr ExtendedReal two = x(0x4000, 0x8000000000000000), three = x(0x4000, 0xC000000000000000);
constexpr ExtendedReal infinity = x(0x7FFF, 0x8000000000000000);
constexpr ExtendedReal default_nan = x(0xFFFF, 0xC000000000000000);
constexpr ExtendedReal signalling_nan = x(0x7FFF, 0xA000000000000000);
}  // namespace named

inline ExtendedReal make(bool sign, uint32_t biased_exponent, uint64_t significand) {
    return {significand, static_cast<uint16_t>((sign ? 0x8000u : 0u) | (biased_exponent & 0x7FFFu))};
}

// A significand with bit 63 set and a pattern around the rounding position
// of one of the three precisions (or of a store): an exact tie, just below
// or above one, an all-ones run that carries, or random bits.
inline uint64_t edge_significand(Random& random) {
    static constexpr int positions[] = {40, 11, 0, 39, 10};  // first dropped bit + 1: 24, 53, 64 bits
    int keep_low = positions[random.below(5)];
    uint64_t high = random.next() | 0x8000000000000000ull;
    uint64_t low_mask = keep_low == 0 ? 0 : (uint64_t{1} << keep_low) - 1;
    uint64_t half = keep_low == 0 ? 0 : uint64_t{1} << (keep_low - 1);
    switch (random.below(8)) {
    case 0: return (high & ~low_mask) | half;                   // exact tie
    case 1: return (high & ~low_mask) | (half - (half ? 1 : 0));  // just below
    case 2: return (high & ~low_mask) | half | 1;               // just above
    case 3: return high | low_mask;                             // carries when rounded up
    case 4: return 0xFFFFFFFFFFFFFFFFull << random.below(64);   // runs of ones
    case 5: return 0x8000000000000000ull | (uint64_t{1} << random.below(63));
    case 6: return 0x8000000000000000ull;
    default: return high;
    }
}

// Biased exponents where the formats change behaviour.
inline uint32_t edge_exponent(Random& random) {
    constexpr uint32_t bias = extended_bias;
    static constexpr int32_t around[] = {
        0,            // extended subnormals
        1,            // smallest extended normal
        32766,        // largest extended normal
        bias - 126,   // single smallest normal
        bias - 149,   // single smallest subnormal
        bias + 127,   // single largest
        bias + 128,   // single overflow
        bias - 1022,  // double smallest normal
        bias - 1074,  // double smallest subnormal
        bias + 1023,  // double largest
        bias,         // ones
        bias + 63,    // 64-bit integers
    };
    int32_t e = around[random.below(12)] + static_cast<int32_t>(random.below(7)) - 3;
    if (e < 1) e = 1;
    if (e > 32766) e = 32766;
    return static_cast<uint32_t>(e);
}

inline ExtendedReal special(Random& random) {
    bool sign = (random.next() & 1) != 0;
    uint64_t bits = random.next();
    switch (random.below(10)) {
    case 0: return make(sign, 0, 0);                                                  // zero
    case 1: return make(sign, 0x7FFF, 0x8000000000000000ull);                         // infinity
    case 2: return make(sign, 0x7FFF, 0xC000000000000000ull | (bits >> 2));           // quiet NaN
    case 3: return make(sign, 0x7FFF, 0x8000000000000000ull | ((bits >> 2) | 1));     // signalling NaN
    case 4: return make(sign, 0, bits >> (1 + random.below(63)));                     // denormal
    case 5: return make(sign, 0, bits | 0x8000000000000000ull);                       // pseudo-denormal
    case 6: return make(sign, 1 + random.below(32766), bits & 0x7FFFFFFFFFFFFFFFull); // unnormal
    case 7: return make(sign, 0x7FFF, bits & 0x7FFFFFFFFFFFFFFFull);                  // pseudo-NaN/-infinity
    case 8: return make(true, 0x7FFF, 0xC000000000000000ull);                         // the default NaN
    default: return make(sign, 0, 1 + random.below(4));                               // tiniest denormals
    }
}

// One operand: mostly finite normals, some near the format edges, some
// special; `near` is another operand whose exponent it may follow closely
// (for cancellation and ties in sums).
inline ExtendedReal operand(Random& random, const ExtendedReal* near = nullptr) {
    bool sign = (random.next() & 1) != 0;
    uint32_t choice = random.below(16);
    if (choice < 4) return make(sign, 1 + random.below(32766), random.next() | 0x8000000000000000ull);
    if (choice < 9) return make(sign, edge_exponent(random), edge_significand(random));
    if (choice < 12 && near != nullptr) {
        int32_t e = (near->sign_exponent & 0x7FFF) + static_cast<int32_t>(random.below(140)) - 70;
        if (random.below(2) == 0) e = (near->sign_exponent & 0x7FFF) + static_cast<int32_t>(random.below(3)) - 1;
        if (e < 1) e = 1;
        if (e > 32766) e = 32766;
        uint64_t sig = random.below(2) == 0 ? near->significand ^ (uint64_t{1} << random.below(64)) : edge_significand(random);
        return make(sign, static_cast<uint32_t>(e), sig | 0x8000000000000000ull);
    }
    if (choice < 14) return special(random);
    if (choice == 14 && near != nullptr) {
        // The same magnitude with the other sign: exact cancellation, NaN ties.
        ExtendedReal twin = *near;
        twin.sign_exponent = static_cast<uint16_t>(twin.sign_exponent ^ 0x8000);
        return twin;
    }
    return make(sign, 1 + random.below(32766), edge_significand(random));
}

inline uint32_t single_bits(Random& random) {
    uint32_t bits = static_cast<uint32_t>(random.next());
    switch (random.below(6)) {
    case 0: return bits & 0x807FFFFFu;                         // subnormal or zero
    case 1: return (bits & 0x807FFFFFu) | 0x7F800000u;         // infinity or NaN
    case 2: return bits & 0x80000000u;                         // zero
    default: return bits;
    }
}

inline uint64_t double_bits(Random& random) {
    uint64_t bits = random.next();
    switch (random.below(6)) {
    case 0: return bits & 0x800FFFFFFFFFFFFFull;
    case 1: return (bits & 0x800FFFFFFFFFFFFFull) | 0x7FF0000000000000ull;
    case 2: return bits & 0x8000000000000000ull;
    default: return bits;
    }
}

// Control words: all masks set, each precision and rounding mode.
inline uint16_t control_word(Random& random) {
    static constexpr uint16_t precisions[] = {x87_control::precision_24, x87_control::precision_53,
                                              x87_control::precision_64, x87_control::precision_64};
    uint16_t rounding = static_cast<uint16_t>(random.below(4) << 10);
    return static_cast<uint16_t>(0x103F | precisions[random.below(4)] | rounding);
}

// QuotientSum: the straight sequence (b / c + a) + d / e of five loaded
// Singles stored to a Single, as a run of batch rows computes it.
enum class Kind { LoadSingle, LoadDouble, LoadInt64, Add, Sub, Mul, Div, Compare, StoreDouble, StoreSingle, QuotientSum };
inline constexpr int kind_count = 11;
inline const char* kind_name(Kind k) {
    static constexpr const char* names[] = {"load_single", "load_double",  "load_int64",   "add",
                                            "sub",         "mul",          "div",          "compare",
                                            "store_double", "store_single", "quotient_sum"};
    return names[static_cast<int>(k)];
}

struct Case {
    Kind kind = Kind::Add;
    ExtendedReal a, b;
    uint64_t raw = 0;  // the loaded bits
    uint16_t control = 0x137F;
    uint32_t singles[5] = {};  // a quotient sum's operands a, b, c, d, e
};

inline Case random_case(Random& random) {
    Case c;
    c.kind = static_cast<Kind>(random.below(kind_count));
    c.control = control_word(random);
    c.a = operand(random);
    c.b = operand(random, &c.a);
    switch (c.kind) {
    case Kind::LoadSingle: c.raw = single_bits(random); break;
    case Kind::LoadDouble: c.raw = double_bits(random); break;
    case Kind::LoadInt64: c.raw = random.next() >> random.below(64); if (random.below(2)) c.raw = ~c.raw + 1; break;
    case Kind::QuotientSum:
        for (uint32_t& bits : c.singles) bits = single_bits(random);
        // Most often the formula's own divisors, 60 and 3600.
        if (random.below(2)) {
            c.singles[2] = 0x42700000u;
            c.singles[4] = 0x45610000u;
        }
        break;
    default: break;
    }
    return c;
}

// The quotient sum on an engine: on the hardware engine the straight
// sequence under the host control word set for a run, its flags read from
// the host's status word; on the software engine the operations one by one.
inline uint32_t quotient_sum(EngineKind engine, const uint32_t (&v)[5], uint16_t control, uint16_t& flags) {
    return on_engine(engine, [&](auto e) -> uint32_t {
        if constexpr (decltype(e)::sticky_flags) {
            x87_hardware::clear_host_flags();
            uint16_t saved = x87_hardware::enter_straight_run(control);
            uint16_t before = 0;
            uint32_t bits = x87_hardware::straight_quotient_sum(v[0], v[1], v[2], v[3], v[4], before);
            flags = static_cast<uint16_t>(flags | x87_hardware::host_flags());
            x87_hardware::leave_straight_run(saved);
            x87_hardware::clear_host_flags();
            return bits;
        } else {
            ExtendedReal first = e.div(e.load_single(v[1], flags), e.load_single(v[2], flags), control, flags);
            ExtendedReal sum = e.add(first, e.load_single(v[0], flags), control, flags);
            ExtendedReal second = e.div(e.load_single(v[3], flags), e.load_single(v[4], flags), control, flags);
            return e.store_single(e.add(sum, second, control, flags), control, flags);
        }
    });
}

struct Outcome {
    uint64_t value_low = 0;   // significand, or the stored bits, or the relation
    uint16_t value_high = 0;  // sign and exponent of an extended result
    uint16_t flags = 0;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

inline Outcome run(EngineKind engine, const Case& c) {
    Outcome o;
    ExtendedReal r;
    bool extended = true;
    switch (c.kind) {
    case Kind::LoadSingle: r = x87_raw::load_single(engine, static_cast<uint32_t>(c.raw), o.flags); break;
    case Kind::LoadDouble: r = x87_raw::load_double(engine, c.raw, o.flags); break;
    case Kind::LoadInt64: r = x87_raw::load_int64(engine, static_cast<int64_t>(c.raw), o.flags); break;
    case Kind::Add: r = x87_raw::arithmetic(engine, x87_raw::Operation::Add, c.a, c.b, c.control, o.flags); break;
    case Kind::Sub: r = x87_raw::arithmetic(engine, x87_raw::Operation::Sub, c.a, c.b, c.control, o.flags); break;
    case Kind::Mul: r = x87_raw::arithmetic(engine, x87_raw::Operation::Mul, c.a, c.b, c.control, o.flags); break;
    case Kind::Div: r = x87_raw::arithmetic(engine, x87_raw::Operation::Div, c.a, c.b, c.control, o.flags); break;
    case Kind::Compare:
        extended = false;
        o.value_low = static_cast<uint64_t>(x87_raw::compare(engine, c.a, c.b, o.flags) + 1);
        break;
    case Kind::StoreDouble:
        extended = false;
        o.value_low = x87_raw::store_double(engine, c.a, c.control, o.flags);
        break;
    case Kind::StoreSingle:
        extended = false;
        o.value_low = x87_raw::store_single(engine, c.a, c.control, o.flags);
        break;
    case Kind::QuotientSum:
        extended = false;
        o.value_low = quotient_sum(engine, c.singles, c.control, o.flags);
        break;
    }
    if (extended) {
        o.value_low = r.significand;
        o.value_high = r.sign_exponent;
    }
    return o;
}

inline std::string describe(const Case& c, const Outcome& hardware, const Outcome& software) {
    char text[400];
    if (c.kind == Kind::QuotientSum) {
        std::snprintf(text, sizeof text, "%s cw=%04X singles=%08X %08X %08X %08X %08X | hw %08llX f=%02X | sw %08llX f=%02X",
                      kind_name(c.kind), c.control, c.singles[0], c.singles[1], c.singles[2], c.singles[3],
                      c.singles[4], static_cast<unsigned long long>(hardware.value_low), hardware.flags,
                      static_cast<unsigned long long>(software.value_low), software.flags);
        return text;
    }
    std::snprintf(text, sizeof text,
                  "%s cw=%04X a=%04X:%016llX b=%04X:%016llX raw=%016llX | hw %04X:%016llX f=%02X | sw %04X:%016llX f=%02X",
                  kind_name(c.kind), c.control, c.a.sign_exponent, static_cast<unsigned long long>(c.a.significand),
                  c.b.sign_exponent, static_cast<unsigned long long>(c.b.significand),
                  static_cast<unsigned long long>(c.raw), hardware.value_high,
                  static_cast<unsigned long long>(hardware.value_low), hardware.flags, software.value_high,
                  static_cast<unsigned long long>(software.value_low), software.flags);
    return text;
}

}  // namespace arithmetic_operands
