// The arithmetic unit as the program sees it: one of the two engines, the
// control and status words, and fault delivery to the run-time errors.
#include "arithmetic/arithmetic.h"

#include <array>
#include <string>

#include "arithmetic/arithmetic_internal.h"
#include "runtime/dos_services.h"
#include "runtime/process.h"
#include "runtime/run_time_errors.h"

namespace {

// The vectors through which arithmetic reaches the unit: 34h-3Bh stand for
// the x87 escape opcodes D8h-DFh, 3Ch for an escape with a segment
// override, 3Dh for FWAIT; 3Eh is saved and given back but not changed.
constexpr uint8_t first_unit_vector = 0x34;
constexpr uint8_t last_pointed_vector = 0x3D;
constexpr int saved_vector_count = 0x3E - 0x34 + 1;
constexpr uint8_t wait_vector = 0x3D;
constexpr uint8_t nmi_vector = 0x02;
constexpr uint8_t ctrl_c_vector = 0x23;

// The unit's entry points in the program's code segment (1000h-10FFh).
namespace entry_offset {
constexpr uint16_t software_vectors = 0x1000;     // 34h-3Dh, 4 bytes apart
constexpr uint16_t coprocessor_vectors = 0x1040;  // 34h-3Dh, 4 bytes apart
constexpr uint16_t fault_signal = 0x1080;         // NMI (02h)
constexpr uint16_t ctrl_c_exit = 0x1090;          // 23h
}  // namespace entry_offset

// Equipment list (INT 11h) bit 1: a coprocessor is installed.
constexpr uint16_t equipment_coprocessor = 0x0002;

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
    bool vectors_taken = false;
    std::array<FarPtr, saved_vector_count> saved_vectors = {};
    bool hooks_in_place = false;
    FarPtr saved_nmi = {};
    FarPtr saved_ctrl_c = {};
};
ArithmeticState unit = {};

ErrorCode fault_error(uint16_t unmasked) {
    for (const Fault& f : fault_table)
        if (unmasked & f.flag) return f.error;
    return error_code::overflow;
}

FarPtr code_at(uint16_t offset) { return {code_segment(), offset}; }

// The NMI handler: the coprocessor has signalled a fault; keep it for the
// next wait.
void record_fault() {
    if (unit.signalled == 0) return;
    if (unit.pending_fault == 0) unit.pending_fault = fault_error(unit.signalled);
    unit.signalled = 0;
}

void signal_fault(uint16_t unmasked) {
    if (unit.engine == EngineKind::Software) raise_error(fault_error(unmasked));
    // The coprocessor's error line reaches the processor as the NMI.
    unit.signalled = unmasked;
    if (unit.hooks_in_place) {
        Registers regs;
        machine().interrupt(nmi_vector, regs);
    } else {
        record_fault();
    }
}

// An unmasked underflow is raised for every tiny result, exact or not; the
// engines report the masked response, where an exact tiny result is a
// nonzero subnormal without the underflow flag.
uint16_t with_exact_underflow(uint16_t flags, bool nonzero_subnormal) {
    if (nonzero_subnormal && !(unit.control & x87_flag::underflow)) flags |= x87_flag::underflow;
    return flags;
}

void account(uint16_t flags) {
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

void take_host_flags() {
#if DMSCONV_X87_HARDWARE
    if (unit.engine != EngineKind::Hardware) return;
    unit.status_flags = static_cast<uint16_t>(unit.status_flags | x87_hardware::host_flags());
    x87_hardware::clear_host_flags();
#endif
}

// NaN, infinity, or the largest finite value (in any of the three
// precisions its top 24 significand bits are ones).
bool marked_extended(ExtendedReal r) {
    uint16_t biased = r.sign_exponent & 0x7FFF;
    return biased == 0x7FFF || (biased == 0x7FFE && (r.significand >> 40) == 0xFFFFFF);
}
bool marked_single(uint32_t bits) { return (bits & 0x7FFFFFFFu) >= 0x7F7FFFFFu; }
bool marked_double(uint64_t bits) { return (bits & 0x7FFFFFFFFFFFFFFFull) >= 0x7FEFFFFFFFFFFFFFull; }

// Runs one operation: `sticky` on the hardware engine when it serves and the
// result bears no mark, else `exact` with its flags accounted. `subnormal`
// tells whether a result is a nonzero subnormal (for an unmasked underflow).
template <typename Exact, typename Sticky, typename Marked, typename Subnormal>
auto run_operation(Exact exact, Sticky sticky, Marked marked, Subnormal subnormal) {
#if DMSCONV_X87_HARDWARE
    if (unit.engine == EngineKind::Hardware && sticky_flags_serve()) {
        auto r = sticky();
        if (!marked(r)) return r;
        take_host_flags();
    }
#else
    (void)sticky;
    (void)marked;
#endif
    uint16_t flags = 0;
    auto r = exact(flags);
    account(with_exact_underflow(flags, subnormal(r)));
    return r;
}

#if DMSCONV_X87_HARDWARE
constexpr x87_hardware::FlagMode sticky_mode = x87_hardware::FlagMode::Sticky;
#endif

bool normal_extended(ExtendedReal r) {
    uint32_t biased = r.sign_exponent & 0x7FFFu;
    return biased - 1u < 0x7FFEu && (r.significand >> 63) != 0;
}

bool subnormal_extended(ExtendedReal r) { return (r.sign_exponent & 0x7FFF) == 0 && r.significand != 0; }

ExtendedReal arithmetic(x87_raw::Operation op, ExtendedReal a, ExtendedReal b) {
    return run_operation(
        [&](uint16_t& flags) { return x87_raw::arithmetic(unit.engine, op, a, b, unit.control, flags); },
        [&] {
#if DMSCONV_X87_HARDWARE
            uint16_t unused = 0;
            switch (op) {
            case x87_raw::Operation::Add: return x87_hardware::add(a, b, unit.control, unused, sticky_mode);
            case x87_raw::Operation::Sub: return x87_hardware::sub(a, b, unit.control, unused, sticky_mode);
            case x87_raw::Operation::Mul: return x87_hardware::mul(a, b, unit.control, unused, sticky_mode);
            case x87_raw::Operation::Div: return x87_hardware::div(a, b, unit.control, unused, sticky_mode);
            }
#endif
            return ExtendedReal{};
        },
        marked_extended, subnormal_extended);
}

// --- NO87 -----------------------------------------------------------------------

// DOS keeps an environment within 32 KiB.
constexpr uint16_t environment_limit_bytes = 0x8000;

uint8_t environment_byte(uint16_t segment, uint16_t offset) { return machine().read_byte(FarPtr{segment, offset}); }

// Scans the environment strings for one that starts with "NO87=" and writes
// its value (leading spaces skipped), if any, to standard output.
bool scan_no87(uint16_t segment) {
    static constexpr char name[] = "NO87=";
    uint16_t offset = 0;
    while (offset < environment_limit_bytes && environment_byte(segment, offset) != 0) {
        bool match = true;
        for (uint16_t i = 0; i < 5; ++i) {
            if (environment_byte(segment, static_cast<uint16_t>(offset + i)) != static_cast<uint8_t>(name[i])) {
                match = false;
                break;
            }
        }
        if (match) {
            uint16_t at = static_cast<uint16_t>(offset + 5);
            while (environment_byte(segment, at) == ' ') ++at;
            std::string value;
            for (uint8_t c; at < environment_limit_bytes && (c = environment_byte(segment, at)) != 0; ++at)
                value += static_cast<char>(c);
            if (!value.empty()) {
                value += "\r\n";
                dos_write(1, reinterpret_cast<const uint8_t*>(value.data()), static_cast<uint16_t>(value.size()));
            }
            return true;
        }
        while (offset < environment_limit_bytes && environment_byte(segment, offset) != 0) ++offset;
        ++offset;
    }
    return false;
}

// --- the vectors ----------------------------------------------------------------

void unhook_fault_signal() {
    if (!unit.hooks_in_place) return;
    dos_set_vector(nmi_vector, unit.saved_nmi);
    dos_set_vector(ctrl_c_vector, unit.saved_ctrl_c);
    unit.hooks_in_place = false;
}

// Ctrl-C while the hooks are in place: both go back, then the previous
// Ctrl-C handler runs (through the vector, which is its own again).
void on_ctrl_c(Registers& regs) {
    unhook_fault_signal();
    machine().interrupt(ctrl_c_vector, regs);
}

void hook_fault_signal() {
    unit.saved_nmi = dos_get_vector(nmi_vector);
    unit.saved_ctrl_c = dos_get_vector(ctrl_c_vector);
    machine().install_handler(code_at(entry_offset::fault_signal), [](Registers&) { record_fault(); });
    machine().install_handler(code_at(entry_offset::ctrl_c_exit), on_ctrl_c);
    dos_set_vector(nmi_vector, code_at(entry_offset::fault_signal));
    dos_set_vector(ctrl_c_vector, code_at(entry_offset::ctrl_c_exit));
    unit.hooks_in_place = true;
}

// The program's arithmetic is compiled into direct calls of the unit, so
// the escape vectors are never raised by its own code. They still point into
// the program while it runs; the wait entry waits, the others return.
void take_unit_vectors() {
    uint16_t base = unit.engine == EngineKind::Hardware ? entry_offset::coprocessor_vectors
                                                        : entry_offset::software_vectors;
    for (int i = 0; i < saved_vector_count; ++i)
        unit.saved_vectors[i] = dos_get_vector(static_cast<uint8_t>(first_unit_vector + i));
    for (uint8_t n = first_unit_vector; n <= last_pointed_vector; ++n) {
        FarPtr entry = code_at(static_cast<uint16_t>(base + (n - first_unit_vector) * 4));
        if (n == wait_vector)
            machine().install_handler(entry, [](Registers&) { arithmetic_wait(); });
        else
            machine().install_handler(entry, [](Registers&) {});
        dos_set_vector(n, entry);
    }
    unit.vectors_taken = true;
}

}  // namespace

// --- the unit's life ---------------------------------------------------------

void init_arithmetic(uint16_t environment_segment) {
    unit = {};
    bool no87 = environment_segment != 0 && scan_no87(environment_segment);
    bool coprocessor = false;
    if (!no87) {
        Registers regs;
        machine().interrupt(0x11, regs);
        coprocessor = (regs.ax & equipment_coprocessor) != 0 && engine_available(EngineKind::Hardware);
    }
    unit.engine = coprocessor ? EngineKind::Hardware : EngineKind::Software;
    if (coprocessor) hook_fault_signal();
    take_unit_vectors();
    reset_arithmetic();
}

void reset_arithmetic() {
    // The engines keep no register stack between operations: every value
    // lives in the caller's ExtendedReal, so the stack is always empty here.
    take_host_flags();
    unit.control = start_control_word;
    unit.status_flags = 0;
    unit.signalled = 0;
    unit.pending_fault = 0;
}

void end_arithmetic() {
    if (unit.vectors_taken) {
        for (int i = 0; i < saved_vector_count; ++i)
            dos_set_vector(static_cast<uint8_t>(first_unit_vector + i), unit.saved_vectors[i]);
        unit.vectors_taken = false;
    }
    if (unit.engine == EngineKind::Hardware) reset_arithmetic();
    // Ctrl-C goes back as well: every vector the program takes over is given
    // back at its end.
    unhook_fault_signal();
}

bool coprocessor_in_use() { return unit.engine == EngineKind::Hardware; }

// --- operations ---------------------------------------------------------------

// A load raises nothing that the program unmasks except invalid (a
// signalling NaN), which marks the result.
template <typename Load, typename StickyLoad>
ExtendedReal load(Load exact, StickyLoad sticky) {
    return run_operation(exact, sticky, marked_extended, [](ExtendedReal) { return false; });
}

ExtendedReal fp_load_single(Single value) {
    return load([&](uint16_t& flags) { return x87_raw::load_single(unit.engine, value.bits, flags); },
                [&] {
#if DMSCONV_X87_HARDWARE
                    uint16_t unused = 0;
                    return x87_hardware::load_single(value.bits, unused, sticky_mode);
#else
                    return ExtendedReal{};
#endif
                });
}

ExtendedReal fp_load_double(uint64_t bits) {
    return load([&](uint16_t& flags) { return x87_raw::load_double(unit.engine, bits, flags); },
                [&] {
#if DMSCONV_X87_HARDWARE
                    uint16_t unused = 0;
                    return x87_hardware::load_double(bits, unused, sticky_mode);
#else
                    return ExtendedReal{};
#endif
                });
}

ExtendedReal fp_load_int64(int64_t value) {
    return load([&](uint16_t& flags) { return x87_raw::load_int64(unit.engine, value, flags); },
                [&] {
#if DMSCONV_X87_HARDWARE
                    uint16_t unused = 0;
                    return x87_hardware::load_int64(value, unused, sticky_mode);
#else
                    return ExtendedReal{};
#endif
                });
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
    constexpr uint16_t marked_flags = x87_flag::invalid | x87_flag::zero_divide | x87_flag::overflow;
#if DMSCONV_X87_HARDWARE
    if (unit.engine == EngineKind::Hardware && sticky_flags_serve()) {
        // Only invalid, zero divide and overflow can fault here. Under round
        // to nearest each of them, raised anywhere in the chain, marks the
        // product (a NaN or an infinity stays one through the later steps);
        // under the other roundings the host's status word tells. When one
        // may have been raised, the chain's own flags are dropped and the
        // steps run one by one.
        //
        // With normal factors the steps after the first marked product raise
        // nothing (an infinity or a quiet NaN times a normal number), so all
        // the chain's flags are those of the steps up to the fault, and the
        // status word need not be read before it.
        bool nearest = (unit.control & x87_control::rounding_mask) == x87_control::round_nearest;
        bool normal_factors = true;
        for (int i = 0; i < count; ++i) normal_factors = normal_factors && normal_extended(*factors[i]);
        uint16_t unused = 0;
        if (nearest && normal_factors) {
            ExtendedReal r = x87_hardware::multiply_chain(x, factors, count, unit.control, unused, sticky_mode);
            if (!marked_extended(r)) return r;
            take_host_flags();
            return step_by_step();
        }
        uint16_t before = x87_hardware::host_flags();
        if (before & marked_flags) {
            take_host_flags();
            before = 0;
        }
        ExtendedReal r = x87_hardware::multiply_chain(x, factors, count, unit.control, unused, sticky_mode);
        if (nearest ? !marked_extended(r) : !(x87_hardware::host_flags() & marked_flags)) return r;
        x87_hardware::clear_host_flags();
        unit.status_flags = static_cast<uint16_t>(unit.status_flags | before);
        return step_by_step();
    }
#endif
    uint16_t flags = 0;
    ExtendedReal r = x87_raw::multiply_chain(unit.engine, x, factors, count, unit.control, flags);
    // A fault inside the chain would have stopped it there.
    if (flags & ~unit.control & x87_flag::all) return step_by_step();
    account(flags);
    return r;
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
    constexpr uint16_t none_unmasked = 0;
    if (unit.engine == EngineKind::Software && (unit.control & x87_flag::underflow)) {
        // The raw steps with their flags, accounted at once when none of
        // them faults.
        uint16_t flags = 0;
        ExtendedReal product = x87_software::multiply_chain(x, factors, count, unit.control, flags);
        if ((flags & ~unit.control & x87_flag::all) == none_unmasked) {
            if (representation_at_least(product, limit)) {
                account(flags);
                return false;
            }
            uint64_t d = x87_software::store_double(product, unit.control, flags);
            if ((flags & ~unit.control & x87_flag::all) == none_unmasked) {
                account(flags);
                bits = d;
                arithmetic_wait();
                return true;
            }
        }
    }
#if DMSCONV_X87_HARDWARE
    // The fused form on the coprocessor needs products known to be positive
    // normal numbers (so that no step can fault and the compare with the
    // limit raises nothing): positive normal operands whose exponents add
    // up, step by step, to normal ones with room for a carry in each step.
    // The limit must be a positive normal double's value.
    auto positive_normal = [](const ExtendedReal& r) { return !(r.sign_exponent & 0x8000) && normal_extended(r); };
    int32_t limit_exponent = static_cast<int32_t>(limit.sign_exponent & 0x7FFF) - 16383;
    bool limit_is_double = positive_normal(limit) && (limit.significand & 0x7FF) == 0 && limit_exponent >= -1022 &&
                           limit_exponent <= 1023;
    bool fits = count >= 0 && count <= max_chain_factors && limit_is_double && positive_normal(x);
    int32_t biased = x.sign_exponent & 0x7FFF;
    for (int i = 0; i < count && fits; ++i) {
        fits = positive_normal(*factors[i]);
        biased += static_cast<int32_t>(factors[i]->sign_exponent & 0x7FFF) - 16383;
        fits = fits && biased >= 1 && biased + i + 1 <= 0x7FFE;
    }
    // At 64 bits, round to nearest, as the conversions run.
    constexpr uint16_t precision_and_rounding = x87_control::precision_mask | x87_control::rounding_mask;
    if (unit.engine == EngineKind::Hardware && sticky_flags_serve() && fits &&
        (unit.control & precision_and_rounding) == (x87_control::precision_64 | x87_control::round_nearest)) {
        // The product can bear no mark; a stored value with one is made
        // again step by step.
        uint64_t limit_bits = (static_cast<uint64_t>(limit_exponent + 1023) << 52) |
                              ((limit.significand >> 11) & 0x000FFFFFFFFFFFFF);
        uint16_t unused = 0;
        uint64_t d = 0;
        if (!x87_hardware::multiply_chain_store_double(x, factors, count, limit_bits, unit.control, d, unused,
                                                       sticky_mode))
            return false;
        if (!marked_double(d)) {
            bits = d;
            arithmetic_wait();
            return true;
        }
        take_host_flags();
    }
#endif
    return step_by_step();
}

Single fp_store_single_of_double(uint64_t bits) {
#if DMSCONV_X87_HARDWARE
    uint32_t field = static_cast<uint32_t>(bits >> 52) & 0x7FF;
    bool loads_quietly = field - 1u < 0x7FEu || (bits << 1) == 0;
    if (unit.engine == EngineKind::Hardware && sticky_flags_serve() && loads_quietly) {
        uint16_t unused = 0;
        uint32_t stored = x87_hardware::store_single_of_double(bits, unit.control, unused, sticky_mode);
        if (!marked_single(stored)) {
            arithmetic_wait();
            return {stored};
        }
        take_host_flags();
    }
#endif
    // The double's exact value; an infinity or a NaN goes through the load
    // with its flags and faults.
    if (((bits >> 52) & 0x7FF) == 0x7FF) return store_single(fp_load_double(bits));
    uint16_t exact = 0;
    ExtendedReal value = x87_software::load_double(bits, exact);
    if (unit.engine == EngineKind::Software && (unit.control & x87_flag::underflow)) {
        uint16_t flags = 0;
        uint32_t stored = x87_software::store_single(value, unit.control, flags);
        if ((flags & ~unit.control & x87_flag::all) == 0) {
            account(flags);
            arithmetic_wait();
            return {stored};
        }
    }
    return store_single(value);
}

int fp_compare(ExtendedReal a, ExtendedReal b) {
    int relation = run_operation([&](uint16_t& flags) { return x87_raw::compare(unit.engine, a, b, flags); },
                                 [&] {
#if DMSCONV_X87_HARDWARE
                                     uint16_t unused = 0;
                                     return x87_hardware::compare(a, b, unused, sticky_mode);
#else
                                     return 0;
#endif
                                 },
                                 [](int r) { return r == 2; }, [](int) { return false; });
    arithmetic_wait();
    return relation;
}

uint64_t fp_store_double(ExtendedReal value) {
    uint64_t bits = run_operation(
        [&](uint16_t& flags) { return x87_raw::store_double(unit.engine, value, unit.control, flags); },
        [&] {
#if DMSCONV_X87_HARDWARE
            uint16_t unused = 0;
            return x87_hardware::store_double(value, unit.control, unused, sticky_mode);
#else
            return uint64_t{0};
#endif
        },
        marked_double, [](uint64_t r) { return (r & 0x7FF0000000000000ull) == 0 && (r << 1) != 0; });
    arithmetic_wait();
    return bits;
}

Single store_single(ExtendedReal value) {
    uint32_t bits = run_operation(
        [&](uint16_t& flags) { return x87_raw::store_single(unit.engine, value, unit.control, flags); },
        [&] {
#if DMSCONV_X87_HARDWARE
            uint16_t unused = 0;
            return x87_hardware::store_single(value, unit.control, unused, sticky_mode);
#else
            return uint32_t{0};
#endif
        },
        marked_single, [](uint32_t r) { return (r & 0x7F800000u) == 0 && (r << 1) != 0; });
    arithmetic_wait();
    return {bits};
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

bool engine_available(EngineKind kind) { return kind == EngineKind::Software || DMSCONV_X87_HARDWARE != 0; }
EngineKind engine_in_use() { return unit.engine; }

void select_engine(EngineKind kind) {
    if (!engine_available(kind)) return;
    take_host_flags();
    unit.engine = kind;
#if DMSCONV_X87_HARDWARE
    // Whatever the host's status word holds now is not the program's.
    if (kind == EngineKind::Hardware) x87_hardware::clear_host_flags();
#endif
}
