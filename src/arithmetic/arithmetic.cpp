// The arithmetic unit as the program sees it: one of the two engines, the
// control and status words, and fault delivery to the run-time errors.
#include "arithmetic/arithmetic.h"

#include "arithmetic/arithmetic_internal.h"
#include "arithmetic/x87_engines.h"
#include "runtime/run_time_errors.h"

using namespace unit_steps;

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

// The unit of the thread that runs: each thread converts on its own, and
// an ArithmeticUnitScope holds a caller's unit for one scope. The state is
// one small record found at a fixed offset from the thread pointer (the
// initial-exec model, also in the shared library), so an operation pays no
// look-up for it.
[[gnu::tls_model("initial-exec")]] thread_local ArithmeticState unit = {};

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

}  // namespace

namespace unit_steps {

void account(uint16_t flags) {
    unit.status_flags = static_cast<uint16_t>(unit.status_flags | flags);
    uint16_t unmasked = static_cast<uint16_t>(flags & ~unit.control & x87_flag::all);
    if (unmasked != 0) signal_fault(unmasked);
}

bool sticky_flags_serve() {
    constexpr uint16_t marked = x87_flag::invalid | x87_flag::zero_divide | x87_flag::overflow;
    return (~unit.control & x87_flag::all & ~marked) == 0;
}

void take_host_flags() {
    on_engine(unit.engine, [](auto engine) {
        if constexpr (decltype(engine)::sticky_flags) {
            unit.status_flags = static_cast<uint16_t>(unit.status_flags | engine.host_flags());
            engine.clear_host_flags();
        }
    });
}

void join_status_flags(uint16_t flags) { unit.status_flags = static_cast<uint16_t>(unit.status_flags | flags); }

}  // namespace unit_steps

namespace {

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

void reset_arithmetic_unit() {
    reset_arithmetic();
    unit.fault_line = nullptr;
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
        marked_single, [](uint32_t r) { return (r & single_field::exponent) == 0 && (r << 1) != 0; });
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

EngineKind choose_engine(bool no87_set, bool coprocessor_present) {
    bool hardware = !no87_set && coprocessor_present && hardware_engine_built;
    return hardware ? EngineKind::Hardware : EngineKind::Software;
}

bool engine_available(EngineKind kind) { return kind == EngineKind::Software || hardware_engine_built; }
EngineKind engine_in_use() { return unit.engine; }

ArithmeticUnitScope::ArithmeticUnitScope(EngineKind engine) {
    // The host's flags so far are the outer unit's.
    take_host_flags();
    outer_ = unit;
    start_arithmetic_unit(engine);
}

ArithmeticUnitScope::~ArithmeticUnitScope() {
    // The host's flags piled up in the scope are its own, and go with it.
    take_host_flags();
    unit = outer_;
}

void select_engine(EngineKind kind) {
    if (!engine_available(kind)) return;
    take_host_flags();
    unit.engine = kind;
    // Whatever the host's status word holds now is not the program's.
    on_engine(kind, [](auto engine) {
        if constexpr (decltype(engine)::sticky_flags) engine.clear_host_flags();
    });
}
