// The arithmetic engines of this build and the one dispatch to them, for the
// unit itself, its tests, the differential tool and the benchmarks (which
// engine the program runs on is chosen by choose_engine, arithmetic.h).
//
// The hardware engine is built only where the compiler targets an x87 unit
// whose long double is the 80-bit format; CMake decides that
// (cmake/arithmetic_engines.cmake) and tells it in DMSCONV_X87_HARDWARE.
// Elsewhere only the software engine exists, and every call below runs on it.
//
// Each raw operation gives the x87's masked-response result (as if every
// exception were masked) and ORs the exceptions it raised into `flags`; the
// control word supplies only precision and rounding control. The engines
// keep no state, so they may run on several threads at once.
#pragma once

#include <cstdint>

#include "arithmetic/values.h"
#include "arithmetic/x87_hardware.h"
#include "arithmetic/x87_software.h"

inline constexpr bool hardware_engine_built = DMSCONV_X87_HARDWARE != 0;

// Each engine as a type with the same static operations, so that a call is
// written once for both. Only the hardware engine has the sticky flag mode
// (the flags pile up in the host's status word, see x87_hardware.h).
struct SoftwareEngine {
    static constexpr bool sticky_flags = false;
    static ExtendedReal load_single(uint32_t bits, uint16_t& flags) { return x87_software::load_single(bits, flags); }
    static ExtendedReal load_double(uint64_t bits, uint16_t& flags) { return x87_software::load_double(bits, flags); }
    static ExtendedReal load_int64(int64_t value, uint16_t& flags) { return x87_software::load_int64(value, flags); }
    static ExtendedReal add(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags) {
        return x87_software::add(a, b, control, flags);
    }
    static ExtendedReal sub(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags) {
        return x87_software::sub(a, b, control, flags);
    }
    static ExtendedReal mul(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags) {
        return x87_software::mul(a, b, control, flags);
    }
    static ExtendedReal div(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags) {
        return x87_software::div(a, b, control, flags);
    }
    static int compare(ExtendedReal a, ExtendedReal b, uint16_t& flags) { return x87_software::compare(a, b, flags); }
    static uint64_t store_double(ExtendedReal value, uint16_t control, uint16_t& flags) {
        return x87_software::store_double(value, control, flags);
    }
    static uint32_t store_single(ExtendedReal value, uint16_t control, uint16_t& flags) {
        return x87_software::store_single(value, control, flags);
    }
    static ExtendedReal multiply_chain(ExtendedReal x, const ExtendedReal* const* factors, int count, uint16_t control,
                                       uint16_t& flags) {
        return x87_software::multiply_chain(x, factors, count, control, flags);
    }
};

struct HardwareEngine {
    using FlagMode = x87_hardware::FlagMode;
    static constexpr bool sticky_flags = true;
    static constexpr FlagMode exact = FlagMode::Exact;
    static uint16_t host_flags() { return x87_hardware::host_flags(); }
    static void clear_host_flags() { x87_hardware::clear_host_flags(); }
    static ExtendedReal load_single(uint32_t bits, uint16_t& flags, FlagMode mode = exact) {
        return x87_hardware::load_single(bits, flags, mode);
    }
    static ExtendedReal load_double(uint64_t bits, uint16_t& flags, FlagMode mode = exact) {
        return x87_hardware::load_double(bits, flags, mode);
    }
    static ExtendedReal load_int64(int64_t value, uint16_t& flags, FlagMode mode = exact) {
        return x87_hardware::load_int64(value, flags, mode);
    }
    static ExtendedReal add(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags, FlagMode mode = exact) {
        return x87_hardware::add(a, b, control, flags, mode);
    }
    static ExtendedReal sub(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags, FlagMode mode = exact) {
        return x87_hardware::sub(a, b, control, flags, mode);
    }
    static ExtendedReal mul(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags, FlagMode mode = exact) {
        return x87_hardware::mul(a, b, control, flags, mode);
    }
    static ExtendedReal div(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags, FlagMode mode = exact) {
        return x87_hardware::div(a, b, control, flags, mode);
    }
    static int compare(ExtendedReal a, ExtendedReal b, uint16_t& flags, FlagMode mode = exact) {
        return x87_hardware::compare(a, b, flags, mode);
    }
    static uint64_t store_double(ExtendedReal value, uint16_t control, uint16_t& flags, FlagMode mode = exact) {
        return x87_hardware::store_double(value, control, flags, mode);
    }
    static uint32_t store_single(ExtendedReal value, uint16_t control, uint16_t& flags, FlagMode mode = exact) {
        return x87_hardware::store_single(value, control, flags, mode);
    }
    static ExtendedReal multiply_chain(ExtendedReal x, const ExtendedReal* const* factors, int count, uint16_t control,
                                       uint16_t& flags, FlagMode mode = exact) {
        return x87_hardware::multiply_chain(x, factors, count, control, flags, mode);
    }
    static bool multiply_chain_store_double(ExtendedReal x, const ExtendedReal* const* factors, int count,
                                            uint64_t limit_bits, uint16_t control, uint64_t& bits, uint16_t& flags,
                                            FlagMode mode = exact) {
        return x87_hardware::multiply_chain_store_double(x, factors, count, limit_bits, control, bits, flags, mode);
    }
    static uint32_t store_single_of_double(uint64_t bits, uint16_t control, uint16_t& flags, FlagMode mode = exact) {
        return x87_hardware::store_single_of_double(bits, control, flags, mode);
    }
};

// The engine dispatch: `call(engine)` with the engine object of `kind`, the
// software engine where this build has no hardware engine. A hardware-only
// part of `call` (under `if constexpr (decltype(engine)::sticky_flags)`) is
// not even compiled there.
template <typename Call>
decltype(auto) on_engine(EngineKind kind, Call&& call) {
    if constexpr (hardware_engine_built) {
        if (kind == EngineKind::Hardware) return call(HardwareEngine{});
    }
    return call(SoftwareEngine{});
}

namespace x87_raw {

enum class Operation { Add, Sub, Mul, Div };

inline ExtendedReal load_single(EngineKind engine, uint32_t bits, uint16_t& flags) {
    return on_engine(engine, [&](auto e) { return e.load_single(bits, flags); });
}

inline ExtendedReal load_double(EngineKind engine, uint64_t bits, uint16_t& flags) {
    return on_engine(engine, [&](auto e) { return e.load_double(bits, flags); });
}

inline ExtendedReal load_int64(EngineKind engine, int64_t value, uint16_t& flags) {
    return on_engine(engine, [&](auto e) { return e.load_int64(value, flags); });
}

// One of the four operations on an engine object.
template <typename Engine, typename... Mode>
ExtendedReal arithmetic_on(Engine e, Operation op, ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags,
                           Mode... mode) {
    switch (op) {
    case Operation::Add: return e.add(a, b, control, flags, mode...);
    case Operation::Sub: return e.sub(a, b, control, flags, mode...);
    case Operation::Mul: return e.mul(a, b, control, flags, mode...);
    case Operation::Div: return e.div(a, b, control, flags, mode...);
    }
    return {};
}

inline ExtendedReal arithmetic(EngineKind engine, Operation op, ExtendedReal a, ExtendedReal b, uint16_t control,
                               uint16_t& flags) {
    return on_engine(engine, [&](auto e) { return arithmetic_on(e, op, a, b, control, flags); });
}

inline int compare(EngineKind engine, ExtendedReal a, ExtendedReal b, uint16_t& flags) {
    return on_engine(engine, [&](auto e) { return e.compare(a, b, flags); });
}

inline uint64_t store_double(EngineKind engine, ExtendedReal value, uint16_t control, uint16_t& flags) {
    return on_engine(engine, [&](auto e) { return e.store_double(value, control, flags); });
}

inline uint32_t store_single(EngineKind engine, ExtendedReal value, uint16_t control, uint16_t& flags) {
    return on_engine(engine, [&](auto e) { return e.store_single(value, control, flags); });
}

inline ExtendedReal multiply_chain(EngineKind engine, ExtendedReal x, const ExtendedReal* const* factors, int count,
                                   uint16_t control, uint16_t& flags) {
    return on_engine(engine, [&](auto e) { return e.multiply_chain(x, factors, count, control, flags); });
}

}  // namespace x87_raw
