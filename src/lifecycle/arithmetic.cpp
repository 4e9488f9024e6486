// The arithmetic unit as the program sees it: one of the two engines, the
// control and status words, and fault delivery to the run-time errors.
#include "lifecycle/arithmetic.h"

#include <array>
#include <string>

#include "lifecycle/arithmetic_internal.h"
#include "lifecycle/dos_services.h"
#include "lifecycle/process.h"
#include "lifecycle/run_time_errors.h"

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
    uint16_t flag;        ErrorCode error;
};
constexpr Fault fault_table[] = {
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

[[noreturn]] void raise_now(ErrorCode code) { raise_error(code); }

void signal_fault(uint16_t unmasked) {
    if (unit.engine == EngineKind::Software) raise_now(fault_error(unmasked));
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

ExtendedReal arithmetic(x87_raw::Operation op, ExtendedReal a, ExtendedReal b) {
    uint16_t flags = 0;
    ExtendedReal r = x87_raw::arithmetic(unit.engine, op, a, b, unit.control, flags);
    account(with_exact_underflow(flags, (r.sign_exponent & 0x7FFF) == 0 && r.significand != 0));
    return r;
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

ExtendedReal fp_load_single(Single value) {
    uint16_t flags = 0;
    ExtendedReal r = x87_raw::load_single(unit.engine, value.bits, flags);
    account(flags);
    return r;
}

ExtendedReal fp_load_double(uint64_t bits) {
    uint16_t flags = 0;
    ExtendedReal r = x87_raw::load_double(unit.engine, bits, flags);
    account(flags);
    return r;
}

ExtendedReal fp_load_int64(int64_t value) {
    uint16_t flags = 0;
    ExtendedReal r = x87_raw::load_int64(unit.engine, value, flags);
    account(flags);
    return r;
}

ExtendedReal fp_add(ExtendedReal a, ExtendedReal b) { return arithmetic(x87_raw::Operation::Add, a, b); }
ExtendedReal fp_sub(ExtendedReal a, ExtendedReal b) { return arithmetic(x87_raw::Operation::Sub, a, b); }
ExtendedReal fp_mul(ExtendedReal a, ExtendedReal b) { return arithmetic(x87_raw::Operation::Mul, a, b); }
ExtendedReal fp_div(ExtendedReal a, ExtendedReal b) { return arithmetic(x87_raw::Operation::Div, a, b); }

int fp_compare(ExtendedReal a, ExtendedReal b) {
    uint16_t flags = 0;
    int relation = x87_raw::compare(unit.engine, a, b, flags);
    account(flags);
    arithmetic_wait();
    return relation;
}

uint64_t fp_store_double(ExtendedReal value) {
    uint16_t flags = 0;
    uint64_t bits = x87_raw::store_double(unit.engine, value, unit.control, flags);
    constexpr uint64_t exponent_bits = 0x7FF0000000000000ull;
    account(with_exact_underflow(flags, (bits & exponent_bits) == 0 && (bits << 1) != 0));
    arithmetic_wait();
    return bits;
}

Single store_single(ExtendedReal value) {
    uint16_t flags = 0;
    uint32_t bits = x87_raw::store_single(unit.engine, value, unit.control, flags);
    account(with_exact_underflow(flags, (bits & 0x7F800000u) == 0 && (bits << 1) != 0));
    arithmetic_wait();
    return {bits};
}

void arithmetic_wait() {
    if (unit.pending_fault == 0) return;
    ErrorCode code = unit.pending_fault;
    unit.pending_fault = 0;
    raise_now(code);
}

ArithmeticControl arithmetic_control() { return unit.control; }
void set_arithmetic_control(ArithmeticControl word) { unit.control = word; }
uint16_t arithmetic_flags() { return unit.status_flags; }

// --- the two engines -----------------------------------------------------------

bool engine_available(EngineKind kind) { return kind == EngineKind::Software || DMSCONV_X87_HARDWARE != 0; }
EngineKind engine_in_use() { return unit.engine; }

void select_engine(EngineKind kind) {
    if (engine_available(kind)) unit.engine = kind;
}
