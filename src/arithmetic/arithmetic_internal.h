// The two arithmetic engines without the program's fault handling, for the
// unit itself, its tests, the differential tool and the benchmarks.
//
// Each raw operation gives the x87's masked-response result (as if every
// exception were masked) and ORs the exceptions it raised into `flags`; the
// control word supplies only precision and rounding control. The engines
// keep no state, so they may run on several threads at once.
#pragma once

#include <cstdint>

#include "arithmetic/arithmetic.h"
#include "arithmetic/x87_hardware.h"
#include "arithmetic/x87_software.h"

namespace x87_raw {

enum class Operation { Add, Sub, Mul, Div };

inline ExtendedReal load_single(EngineKind engine, uint32_t bits, uint16_t& flags) {
#if DMSCONV_X87_HARDWARE
    if (engine == EngineKind::Hardware) return x87_hardware::load_single(bits, flags);
#endif
    (void)engine;
    return x87_software::load_single(bits, flags);
}

inline ExtendedReal load_double(EngineKind engine, uint64_t bits, uint16_t& flags) {
#if DMSCONV_X87_HARDWARE
    if (engine == EngineKind::Hardware) return x87_hardware::load_double(bits, flags);
#endif
    (void)engine;
    return x87_software::load_double(bits, flags);
}

inline ExtendedReal load_int64(EngineKind engine, int64_t value, uint16_t& flags) {
#if DMSCONV_X87_HARDWARE
    if (engine == EngineKind::Hardware) return x87_hardware::load_int64(value, flags);
#endif
    (void)engine;
    return x87_software::load_int64(value, flags);
}

inline ExtendedReal arithmetic(EngineKind engine, Operation op, ExtendedReal a, ExtendedReal b, uint16_t control,
                               uint16_t& flags) {
#if DMSCONV_X87_HARDWARE
    if (engine == EngineKind::Hardware) {
        switch (op) {
        case Operation::Add: return x87_hardware::add(a, b, control, flags);
        case Operation::Sub: return x87_hardware::sub(a, b, control, flags);
        case Operation::Mul: return x87_hardware::mul(a, b, control, flags);
        case Operation::Div: return x87_hardware::div(a, b, control, flags);
        }
    }
#endif
    (void)engine;
    switch (op) {
    case Operation::Add: return x87_software::add(a, b, control, flags);
    case Operation::Sub: return x87_software::sub(a, b, control, flags);
    case Operation::Mul: return x87_software::mul(a, b, control, flags);
    case Operation::Div: return x87_software::div(a, b, control, flags);
    }
    return {};
}

inline int compare(EngineKind engine, ExtendedReal a, ExtendedReal b, uint16_t& flags) {
#if DMSCONV_X87_HARDWARE
    if (engine == EngineKind::Hardware) return x87_hardware::compare(a, b, flags);
#endif
    (void)engine;
    return x87_software::compare(a, b, flags);
}

inline uint64_t store_double(EngineKind engine, ExtendedReal value, uint16_t control, uint16_t& flags) {
#if DMSCONV_X87_HARDWARE
    if (engine == EngineKind::Hardware) return x87_hardware::store_double(value, control, flags);
#endif
    (void)engine;
    return x87_software::store_double(value, control, flags);
}

inline uint32_t store_single(EngineKind engine, ExtendedReal value, uint16_t control, uint16_t& flags) {
#if DMSCONV_X87_HARDWARE
    if (engine == EngineKind::Hardware) return x87_hardware::store_single(value, control, flags);
#endif
    (void)engine;
    return x87_software::store_single(value, control, flags);
}

inline ExtendedReal multiply_chain(EngineKind engine, ExtendedReal x, const ExtendedReal* const* factors, int count,
                                   uint16_t control, uint16_t& flags) {
#if DMSCONV_X87_HARDWARE
    if (engine == EngineKind::Hardware) return x87_hardware::multiply_chain(x, factors, count, control, flags);
#endif
    (void)engine;
    return x87_software::multiply_chain(x, factors, count, control, flags);
}

}  // namespace x87_raw

// --- fused sequences of the unit ----------------------------------------------
// One call for a fixed sequence of the unit's operations, with the same
// result, status flags and faults as the sequence run step by step.

constexpr int max_chain_factors = 3;
// x = fp_mul(x, *factors[i]) for i = 0 .. count-1 (count 0..3).
ExtendedReal fp_multiply_chain(ExtendedReal x, const ExtendedReal* const* factors, int count);
// ExtendedReal p = fp_multiply_chain(x, factors, count); then, unless p's
// (sign and exponent, significand) pair is at least that of `limit` (the
// order of magnitudes for non-negative values), bits = fp_store_double(p).
// True when stored.
bool fp_multiply_chain_to_double(ExtendedReal x, const ExtendedReal* const* factors, int count,
                                 const ExtendedReal& limit, uint64_t& bits);
// store_single of the double's value, exact in the 80-bit format (no
// denormal flag); an infinity or a NaN through fp_load_double.
Single fp_store_single_of_double(uint64_t bits);
