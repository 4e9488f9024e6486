// The arithmetic unit as the program sees it: one of the two engines, the
// control and status words, and fault delivery to the run-time errors.
#include "arithmetic/arithmetic.h"

#include "arithmetic/fused_operations.h"
#include "arithmetic/x87_engines.h"
#include "runtime/run_time_errors.h"

namespace {

// clang-format off
// An unmasked exception and the run-time error it raises, in the order the
// x87 ranks them. Denormal, underflow and precision are masked by the
// program's control word; unmasked, they count as an overflow as well.
struct Fault {
    uint16_t flag;
    ErrorCode error;
};
constexpr Fault fault_table[] = {
    // exception             run-time error
    {x87_flag::invalid,     error_code::overflow},
    {x87_flag::zero_divide, error_code::division_by_zero},
    {x87_flag::denormal,    error_code::overflow},
    {x87_flag::overflow,    error_code::overflow},
    {x87_flag::underflow,   error_code::overflow},
    {x87_flag::precision,   error_code::overflow},
};
// clang-format on

struct ArithmeticState {
    EngineKind engine = EngineKind::Software;
    ArithmeticControl control = start_control_word;
    uint16_t status_flags = 0;
    // Unmasked exceptions of the operation that the coprocessor signalled.
    uint16_t signalled = 0;
    // The fault recorded by the NMI handler for the next wait (0: none).
    ErrorCode pending_fault = 0;
    // The coprocessor's error line while start-up has hooked the NMI.
    FaultLine fault_line = nullptr;
};
ArithmeticState unit = {};

ErrorCode fault_error(uint16_t unmasked) {
    for (const Fault& f : fault_table)
        if (unmasked & f.flag) return f.error;
    return error_code::overflow;
}

// The NMI handler's work: the coprocessor has signalled a fault; keep it for
// the next wait.
void record_fault() {
    if (unit.signalled == 0) return;
    if (unit.pending_fault == 0) unit.pending_fault = fault_error(unit.signalled);
    unit.signalled = 0;
}

void signal_fault(uint16_t unmasked) {
    if (unit.engine == EngineKind::Software) raise_error(fault_error(unmasked));
    // The coprocessor's error line reaches the processor as the NMI.
    unit.signalled = unmasked;
    if (unit.fault_line != nullptr)
        unit.fault_line();
    else
        record_fault();
}

// An unmasked underflow is raised for every tiny result, exact or not; the
// engines report the masked response, where an exact tiny result is a
// nonzero subnormal without the underflow flag.
uint16_t with_exact_underflow(uint16_t flags, bool nonzero_subnormal) {
    if (nonzero_subnormal && !(unit.control & x87_flag::underflow)) flags |= x87_flag::underflow;
    return flags;
}

inline void account(uint16_t flags) {
    unit.status_flags = static_cast<uint16_t>(unit.status_flags | flags);
    uint16_t unmasked = static_cast<uint16_t>(flags & ~unit.control & x87_flag::all);
    if (unmasked != 0) signal_fault(unmasked);
}

// The cheap way to run the hardware engine: the flags pile up in the host's
// status word unread. It serves as long as only invalid operation, zero
// divide and overflow are unmasked, because each of those marks the result
// under the masked response: a NaN, an infinity, the largest finite value
// (or an unordered compare). Only such a result is run again exactly to learn
// its flags; the piled-up flags join the status word first.
bool sticky_flags_serve() {
    constexpr uint16_t marked = x87_flag::invalid | x87_flag::zero_divide | x87_flag::overflow;
    return (~unit.control & x87_flag::all & ~marked) == 0;
}

constexpr HardwareEngine::FlagMode sticky_mode = HardwareEngine::FlagMode::Sticky;

void take_host_flags() {
    on_engine(unit.engine, [](auto engine) {
        if constexpr (decltype(engine)::sticky_flags) {
            unit.status_flags = static_cast<uint16_t>(unit.status_flags | engine.host_flags());
            engine.clear_host_flags();
        }
    });
}

// NaN, infinity, or the largest finite value (in any of the three
// precisions its top 24 significand bits are ones).
// (These and the other tests of a result are function objects, so that each
// operation's instantiation of run_operation has them inline.)
constexpr auto marked_extended = [](ExtendedReal r) {
    uint16_t biased = r.sign_exponent & 0x7FFF;
    return biased == 0x7FFF || (biased == 0x7FFE && (r.significand >> 40) == 0xFFFFFF);
};
constexpr auto marked_single = [](uint32_t bits) { return (bits & 0x7FFFFFFFu) >= 0x7F7FFFFFu; };
constexpr auto marked_double = [](uint64_t bits) { return (bits & 0x7FFFFFFFFFFFFFFFull) >= 0x7FEFFFFFFFFFFFFFull; };

// Runs one operation, `operation(engine, flags)` or, with the sticky flag
// mode, `operation(engine, flags, mode)`: sticky on the hardware engine when
// it serves and the result bears no mark, else exact with its flags
// accounted. `subnormal` tells whether a result is a nonzero subnormal (for
// an unmasked underflow).
template <typename Operation, typename Marked, typename Subnormal>
auto run_operation(Operation operation, Marked marked, Subnormal subnormal) {
    return on_engine(unit.engine, [&](auto engine) {
        if constexpr (decltype(engine)::sticky_flags) {
            if (sticky_flags_serve()) {
                uint16_t unused = 0;
                auto r = operation(engine, unused, sticky_mode);
                if (!marked(r)) return r;
                take_host_flags();
            }
        }
        uint16_t flags = 0;
        auto r = operation(engine, flags);
        account(with_exact_underflow(flags, subnormal(r)));
        return r;
    });
}

bool normal_extended(ExtendedReal r) {
    uint32_t biased = r.sign_exponent & 0x7FFFu;
    return biased - 1u < 0x7FFEu && (r.significand >> 63) != 0;
}

constexpr auto subnormal_extended = [](ExtendedReal r) {
    return (r.sign_exponent & 0x7FFF) == 0 && r.significand != 0;
};

ExtendedReal arithmetic(x87_raw::Operation op, ExtendedReal a, ExtendedReal b) {
    return run_operation(
        [&](auto engine, uint16_t& flags, auto... mode) {
            return x87_raw::arithmetic_on(engine, op, a, b, unit.control, flags, mode...);
        },
        marked_extended, subnormal_extended);
}

}  // namespace

// --- the unit's life ---------------------------------------------------------

void start_arithmetic_unit(EngineKind engine) {
    unit = {};
    unit.engine = engine_available(engine) ? engine : EngineKind::Software;
    reset_arithmetic();
}

void connect_fault_line(FaultLine line) { unit.fault_line = line; }

void record_coprocessor_fault() { record_fault(); }

void reset_arithmetic() {
    // The engines keep no register stack between operations: every value
    // lives in the caller's ExtendedReal, so the stack is always empty here.
    take_host_flags();
    unit.control = start_control_word;
    unit.status_flags = 0;
    unit.signalled = 0;
    unit.pending_fault = 0;
}

bool coprocessor_in_use() { return unit.engine == EngineKind::Hardware; }

// --- operations ---------------------------------------------------------------

// A load raises nothing that the program unmasks except invalid (a
// signalling NaN), which marks the result.
template <typename Load>
ExtendedReal load(Load operation) {
    return run_operation(operation, marked_extended, [](ExtendedReal) { return false; });
}

ExtendedReal fp_load_single(Single value) {
    return load([&](auto engine, uint16_t& flags, auto... mode) { return engine.load_single(value.bits, flags, mode...); });
}

ExtendedReal fp_load_double(uint64_t bits) {
    return load([&](auto engine, uint16_t& flags, auto... mode) { return engine.load_double(bits, flags, mode...); });
}

ExtendedReal fp_load_int64(int64_t value) {
    return load([&](auto engine, uint16_t& flags, auto... mode) { return engine.load_int64(value, flags, mode...); });
}

ExtendedReal fp_add(ExtendedReal a, ExtendedReal b) { return arithmetic(x87_raw::Operation::Add, a, b); }
ExtendedReal fp_sub(ExtendedReal a, ExtendedReal b) { return arithmetic(x87_raw::Operation::Sub, a, b); }
ExtendedReal fp_mul(ExtendedReal a, ExtendedReal b) { return arithmetic(x87_raw::Operation::Mul, a, b); }
ExtendedReal fp_div(ExtendedReal a, ExtendedReal b) { return arithmetic(x87_raw::Operation::Div, a, b); }

ExtendedReal fp_multiply_chain(ExtendedReal x, const ExtendedReal* const* factors, int count) {
    auto step_by_step = [&] {
        for (int i = 0; i < count; ++i) x = fp_mul(x, *factors[i]);
        return x;
    };
    if (count <= 0) return x;
    // An unmasked underflow is raised for exact tiny products too, which the
    // raw flags do not tell: step by step then.
    if (!(unit.control & x87_flag::underflow)) return step_by_step();
    return on_engine(unit.engine, [&](auto engine) -> ExtendedReal {
        constexpr uint16_t marked_flags = x87_flag::invalid | x87_flag::zero_divide | x87_flag::overflow;
        if constexpr (decltype(engine)::sticky_flags) {
            if (sticky_flags_serve()) {
                // Only invalid, zero divide and overflow can fault here. Under
                // round to nearest each of them, raised anywhere in the chain,
                // marks the product (a NaN or an infinity stays one through the
                // later steps); under the other roundings the host's status
                // word tells. When one may have been raised, the chain's own
                // flags are dropped and the steps run one by one.
                //
                // With normal factors the steps after the first marked product
                // raise nothing (an infinity or a quiet NaN times a normal
                // number), so all the chain's flags are those of the steps up
                // to the fault, and the status word need not be read before it.
                bool nearest = (unit.control & x87_control::rounding_mask) == x87_control::round_nearest;
                bool normal_factors = true;
                for (int i = 0; i < count; ++i) normal_factors = normal_factors && normal_extended(*factors[i]);
                uint16_t unused = 0;
                if (nearest && normal_factors) {
                    ExtendedReal r = engine.multiply_chain(x, factors, count, unit.control, unused, sticky_mode);
                    if (!marked_extended(r)) return r;
                    take_host_flags();
                    return step_by_step();
                }
                uint16_t before = engine.host_flags();
                if (before & marked_flags) {
                    take_host_flags();
                    before = 0;
                }
                ExtendedReal r = engine.multiply_chain(x, factors, count, unit.control, unused, sticky_mode);
                if (nearest ? !marked_extended(r) : !(engine.host_flags() & marked_flags)) return r;
                engine.clear_host_flags();
                unit.status_flags = static_cast<uint16_t>(unit.status_flags | before);
                return step_by_step();
            }
        }
        uint16_t flags = 0;
        ExtendedReal r = engine.multiply_chain(x, factors, count, unit.control, flags);
        // A fault inside the chain would have stopped it there.
        if (flags & ~unit.control & x87_flag::all) return step_by_step();
        account(flags);
        return r;
    });
}

namespace {

bool representation_at_least(ExtendedReal a, ExtendedReal b) {
    if (a.sign_exponent != b.sign_exponent) return a.sign_exponent > b.sign_exponent;
    return a.significand >= b.significand;
}

}  // namespace

bool fp_multiply_chain_to_double(ExtendedReal x, const ExtendedReal* const* factors, int count,
                                 const ExtendedReal& limit, uint64_t& bits) {
    auto step_by_step = [&] {
        ExtendedReal product = fp_multiply_chain(x, factors, count);
        if (representation_at_least(product, limit)) return false;
        bits = fp_store_double(product);
        return true;
    };
    return on_engine(unit.engine, [&](auto engine) {
        constexpr uint16_t none_unmasked = 0;
        if constexpr (!decltype(engine)::sticky_flags) {
            if (unit.control & x87_flag::underflow) {
                // The raw steps with their flags, accounted at once when none
                // of them faults.
                uint16_t flags = 0;
                ExtendedReal product = engine.multiply_chain(x, factors, count, unit.control, flags);
                if ((flags & ~unit.control & x87_flag::all) == none_unmasked) {
                    if (representation_at_least(product, limit)) {
                        account(flags);
                        return false;
                    }
                    uint64_t d = engine.store_double(product, unit.control, flags);
                    if ((flags & ~unit.control & x87_flag::all) == none_unmasked) {
                        account(flags);
                        bits = d;
                        arithmetic_wait();
                        return true;
                    }
                }
            }
        } else {
            // The fused form on the coprocessor needs products known to be
            // positive normal numbers (so that no step can fault and the
            // compare with the limit raises nothing): positive normal operands
            // whose exponents add up, step by step, to normal ones with room
            // for a carry in each step. The limit must be a positive normal
            // double's value.
            auto positive_normal = [](const ExtendedReal& r) {
                return !(r.sign_exponent & 0x8000) && normal_extended(r);
            };
            int32_t limit_exponent = static_cast<int32_t>(limit.sign_exponent & 0x7FFF) - 16383;
            bool limit_is_double = positive_normal(limit) && (limit.significand & 0x7FF) == 0 &&
                                   limit_exponent >= -1022 && limit_exponent <= 1023;
            bool fits = count >= 0 && count <= max_chain_factors && limit_is_double && positive_normal(x);
            int32_t biased = x.sign_exponent & 0x7FFF;
            for (int i = 0; i < count && fits; ++i) {
                fits = positive_normal(*factors[i]);
                biased += static_cast<int32_t>(factors[i]->sign_exponent & 0x7FFF) - 16383;
                fits = fits && biased >= 1 && biased + i + 1 <= 0x7FFE;
            }
            // At 64 bits, round to nearest, as the conversions run.
            constexpr uint16_t precision_and_rounding = x87_control::precision_mask | x87_control::rounding_mask;
            if (sticky_flags_serve() && fits &&
                (unit.control & precision_and_rounding) == (x87_control::precision_64 | x87_control::round_nearest)) {
                // The product can bear no mark; a stored value with one is
                // made again step by step.
                uint64_t limit_bits = (static_cast<uint64_t>(limit_exponent + 1023) << 52) |
                                      ((limit.significand >> 11) & 0x000FFFFFFFFFFFFF);
                uint16_t unused = 0;
                uint64_t d = 0;
                if (!engine.multiply_chain_store_double(x, factors, count, limit_bits, unit.control, d, unused,
                                                        sticky_mode))
                    return false;
                if (!marked_double(d)) {
                    bits = d;
                    arithmetic_wait();
                    return true;
                }
                take_host_flags();
            }
        }
        return step_by_step();
    });
}

Single fp_store_single_of_double(uint64_t bits) {
    return on_engine(unit.engine, [&](auto engine) -> Single {
        if constexpr (decltype(engine)::sticky_flags) {
            uint32_t field = static_cast<uint32_t>(bits >> 52) & 0x7FF;
            bool loads_quietly = field - 1u < 0x7FEu || (bits << 1) == 0;
            if (sticky_flags_serve() && loads_quietly) {
                uint16_t unused = 0;
                uint32_t stored = engine.store_single_of_double(bits, unit.control, unused, sticky_mode);
                if (!marked_single(stored)) {
                    arithmetic_wait();
                    return {stored};
                }
                take_host_flags();
            }
        }
        // The double's exact value; an infinity or a NaN goes through the
        // load with its flags and faults.
        if (((bits >> 52) & 0x7FF) == 0x7FF) return store_single(fp_load_double(bits));
        uint16_t exact = 0;
        ExtendedReal value = x87_software::load_double(bits, exact);
        if constexpr (!decltype(engine)::sticky_flags) {
            if (unit.control & x87_flag::underflow) {
                uint16_t flags = 0;
                uint32_t stored = engine.store_single(value, unit.control, flags);
                if ((flags & ~unit.control & x87_flag::all) == 0) {
                    account(flags);
                    arithmetic_wait();
                    return {stored};
                }
            }
        }
        return store_single(value);
    });
}

int fp_compare(ExtendedReal a, ExtendedReal b) {
    int relation = run_operation(
        [&](auto engine, uint16_t& flags, auto... mode) { return engine.compare(a, b, flags, mode...); },
        [](int r) { return r == 2; }, [](int) { return false; });
    arithmetic_wait();
    return relation;
}

uint64_t fp_store_double(ExtendedReal value) {
    uint64_t bits = run_operation(
        [&](auto engine, uint16_t& flags, auto... mode) { return engine.store_double(value, unit.control, flags, mode...); },
        marked_double, [](uint64_t r) { return (r & 0x7FF0000000000000ull) == 0 && (r << 1) != 0; });
    arithmetic_wait();
    return bits;
}

Single store_single(ExtendedReal value) {
    uint32_t bits = run_operation(
        [&](auto engine, uint16_t& flags, auto... mode) { return engine.store_single(value, unit.control, flags, mode...); },
        marked_single, [](uint32_t r) { return (r & 0x7F800000u) == 0 && (r << 1) != 0; });
    arithmetic_wait();
    return {bits};
}

bool fp_end_quiet_step(uint16_t flags) {
    constexpr uint16_t quiet = x87_flag::precision | x87_flag::underflow;
    if ((unit.control & (quiet | x87_control::rounding_mask)) != (quiet | x87_control::round_nearest)) return false;
    unit.status_flags = static_cast<uint16_t>(unit.status_flags | (flags & quiet));
    arithmetic_wait();
    return true;
}

void arithmetic_wait() {
    if (unit.pending_fault == 0) return;
    ErrorCode code = unit.pending_fault;
    unit.pending_fault = 0;
    raise_error(code);
}

ArithmeticControl arithmetic_control() { return unit.control; }
void set_arithmetic_control(ArithmeticControl word) { unit.control = word; }
uint16_t arithmetic_flags() {
    take_host_flags();
    return unit.status_flags;
}

// --- the two engines -----------------------------------------------------------

bool engine_available(EngineKind kind) { return kind == EngineKind::Software || hardware_engine_built; }
EngineKind engine_in_use() { return unit.engine; }

void select_engine(EngineKind kind) {
    if (!engine_available(kind)) return;
    take_host_flags();
    unit.engine = kind;
    // Whatever the host's status word holds now is not the program's.
    on_engine(kind, [](auto engine) {
        if constexpr (decltype(engine)::sticky_flags) engine.clear_host_flags();
    });
}
