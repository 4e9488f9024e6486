// The arithmetic unit: x87 arithmetic on 80-bit intermediates, run on the
// host's x87 unit or in software with bit-identical results.
#pragma once

#include <cstdint>

// IEEE 754 binary32, as stored in the program's variables.
struct Single {
    uint32_t bits = 0;
    friend bool operator==(const Single&, const Single&) = default;
};

// The x87 80-bit format: explicit integer bit, 15-bit exponent biased by
// 16383, sign in bit 15 of sign_exponent.
struct ExtendedReal {
    uint64_t significand = 0;
    uint16_t sign_exponent = 0;
    friend bool operator==(const ExtendedReal&, const ExtendedReal&) = default;
};

using ArithmeticControl = uint16_t;
constexpr ArithmeticControl start_control_word = 0x1332;

// x87 status word exception flags (and control word mask bits).
namespace x87_flag {
constexpr uint16_t invalid = 0x01;
constexpr uint16_t denormal = 0x02;
constexpr uint16_t zero_divide = 0x04;
constexpr uint16_t overflow = 0x08;
constexpr uint16_t underflow = 0x10;
constexpr uint16_t precision = 0x20;
}  // namespace x87_flag

// --- the unit's life ---------------------------------------------------------
// Reads NO87 from the environment block at `environment_segment` (0: none),
// echoes its value, chooses the engine, hooks the vectors and resets.
void init_arithmetic(uint16_t environment_segment);
void reset_arithmetic();
void end_arithmetic();
bool coprocessor_in_use();

// --- operations (faults unmasked by the control word raise run-time errors
// through raise_error, at the latest at arithmetic_wait) ---------------------
ExtendedReal fp_load_single(Single value);
ExtendedReal fp_load_double(uint64_t bits);
ExtendedReal fp_load_int64(int64_t value);
ExtendedReal fp_add(ExtendedReal a, ExtendedReal b);
ExtendedReal fp_mul(ExtendedReal a, ExtendedReal b);
ExtendedReal fp_div(ExtendedReal a, ExtendedReal b);
// -1, 0 or 1; 2 when unordered.
int fp_compare(ExtendedReal a, ExtendedReal b);
uint64_t fp_store_double(ExtendedReal value);
Single store_single(ExtendedReal value);
void arithmetic_wait();

ArithmeticControl arithmetic_control();
void set_arithmetic_control(ArithmeticControl word);

// --- the two engines -----------------------------------------------------------
enum class EngineKind { Hardware, Software };
bool engine_available(EngineKind kind);
EngineKind engine_in_use();
// For tests and tools: runs later operations on this engine.
void select_engine(EngineKind kind);
