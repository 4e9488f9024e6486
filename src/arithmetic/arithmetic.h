// The arithmetic unit: x87 arithmetic on 80-bit intermediates, run on the
// host's x87 unit or in software with bit-identical results.
//
// Every operation rounds its exact result under the control word: precision
// control (24, 53 or 64 significand bits, always with the full exponent range
// of the 80-bit format), rounding control (nearest-even, down, up, toward
// zero), and the six exception masks. Exceptions set sticky flags in the
// status word; a masked one gets the x87's masked response, an unmasked
// invalid operation, zero divide or overflow ends in a run-time error.
//
// Fault timing. In software mode a fault is raised inside the faulting
// operation. With a coprocessor the fault is recorded (the coprocessor's
// signal arrives through the NMI, vector 02h) and raised by the next
// arithmetic_wait(). Every arithmetic sequence ends with a wait: store_single,
// fp_store_double and fp_compare end with one themselves (a store ends an
// assignment, a compare is read through the status word); a caller that ends a
// sequence in any other way calls arithmetic_wait() itself.
#pragma once

#include <cstdint>

#include "arithmetic/values.h"

// --- the unit's state -------------------------------------------------------
// The coprocessor's error line (connect_fault_line below).
using FaultLine = void (*)();

// Each thread has a unit of its own, started on the software engine; the
// operations below run on the unit of the thread that calls them.
struct ArithmeticState {
    EngineKind engine = EngineKind::Software;
    ArithmeticControl control = start_control_word;
    uint16_t status_flags = 0;
    // Unmasked exceptions of the operation that the coprocessor signalled.
    uint16_t signalled = 0;
    // The run-time error recorded by the NMI handler for the next wait (0:
    // none).
    uint16_t pending_fault = 0;
    // The coprocessor's error line while start-up has hooked the NMI.
    FaultLine fault_line = nullptr;
};

// A unit for one scope of one thread, as a call that converts needs it:
// started on `engine` (as start_arithmetic_unit does) when the scope opens,
// and the thread's unit as it was, flags and fault line included, back when
// it closes, also when an error unwinds through it. Nothing the scope does
// reaches another thread or the outer unit.
class ArithmeticUnitScope {
public:
    explicit ArithmeticUnitScope(EngineKind engine);
    ~ArithmeticUnitScope();
    ArithmeticUnitScope(const ArithmeticUnitScope&) = delete;
    ArithmeticUnitScope& operator=(const ArithmeticUnitScope&) = delete;

private:
    ArithmeticState outer_;
};

// --- the unit's life ---------------------------------------------------------
// Start-up (lifecycle/coprocessor.h: init_arithmetic, end_arithmetic) reads
// NO87 and the equipment list, takes the vectors and starts the unit here.
//
// Starts the unit on `engine` (the hardware engine means coprocessor mode,
// with its fault timing; the software engine where this build has none) and
// resets it. No fault line is connected.
void start_arithmetic_unit(EngineKind engine);
// Empty register stack, no flags, no pending fault, control word 1332h.
void reset_arithmetic();
// As a fresh load of the program finds the unit: reset_arithmetic, and no
// fault line connected. The engine stays the one chosen (it is the host's,
// not the program's).
void reset_arithmetic_unit();
bool coprocessor_in_use();

// The coprocessor's error line. While one is connected, a fault in
// coprocessor mode is signalled through it (the NMI, whose handler calls
// record_coprocessor_fault); with none, the fault is recorded at once.
// Either way it is raised at the next arithmetic_wait().
void connect_fault_line(FaultLine line);  // nullptr: none
void record_coprocessor_fault();

// --- operations (faults unmasked by the control word raise run-time errors
// through raise_error, at the latest at arithmetic_wait) ---------------------
ExtendedReal fp_load_single(Single value);
ExtendedReal fp_load_double(uint64_t bits);
ExtendedReal fp_load_int64(int64_t value);
ExtendedReal fp_add(ExtendedReal a, ExtendedReal b);
ExtendedReal fp_sub(ExtendedReal a, ExtendedReal b);  // a - b
ExtendedReal fp_mul(ExtendedReal a, ExtendedReal b);
ExtendedReal fp_div(ExtendedReal a, ExtendedReal b);  // a / b
// -1, 0 or 1; 2 when unordered. A NaN operand is an invalid operation.
int fp_compare(ExtendedReal a, ExtendedReal b);
uint64_t fp_store_double(ExtendedReal value);
Single store_single(ExtendedReal value);
// Raises a fault that the coprocessor has signalled since the last wait.
void arithmetic_wait();
// The end of a step that the caller worked out in integer arithmetic exactly
// as the unit would have under a control word that masks precision and
// underflow and rounds to nearest. Under such a word its exceptions
// (`flags`: precision, underflow) join the status word, the step ends with a
// wait as the unit's own sequences do, and true is returned. Under any other
// word nothing happens and false is returned: the step must run on the unit.
bool fp_end_quiet_step(uint16_t flags);

ArithmeticControl arithmetic_control();
void set_arithmetic_control(ArithmeticControl word);
// The sticky exception flags of the status word (x87_flag bits).
uint16_t arithmetic_flags();

// --- the two engines -----------------------------------------------------------
// The engine choice, made here for every front end: the hardware engine
// (coprocessor mode) when the machine has a coprocessor, NO87 is not set and
// this build has the hardware engine; the software engine otherwise.
EngineKind choose_engine(bool no87_set, bool coprocessor_present);
bool engine_available(EngineKind kind);
EngineKind engine_in_use();
// For tests and tools: runs later operations on this engine (the hardware
// engine in coprocessor mode, with the fault timing that goes with it).
void select_engine(EngineKind kind);
