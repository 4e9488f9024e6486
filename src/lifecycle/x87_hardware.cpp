/*
 * Turns single, double and 64-bit integer values into 80-bit reals, computes on them and compares
 * them, and rounds results back to single or double bit patterns, one x87 operation per call.
 * Three macros hold the assembly shared by the arithmetic, the loads and the stores, and each
 * function passes in its instruction; compare has its own block because its answer lies in the
 * condition codes. Operands come from memory and the register stack is left empty, so no value
 * carries over between calls. Exceptions are ORed into the caller's flags and never cleared here,
 * so they build up over a calculation until the caller resets them.
 */
#include "lifecycle/x87_hardware.h"

#if DMSCONV_X87_HARDWARE

namespace x87_hardware {

namespace {

// The host runs with all six exceptions masked (bits 0-5) and bit 6 set as
// FNINIT leaves it; precision and rounding control come from the caller.
uint16_t host_control(uint16_t control) {
    // The caller's own exception masks are dropped. A control word with zero-divide unmasked (bit
    // 2 clear) still loads with bit 2 set, so the division sets a flag instead of trapping.
    return static_cast<uint16_t>(0x007F | (control & (x87_control::precision_mask | x87_control::rounding_mask)));
}

// The status word's exception flags; its condition codes C0 (bit 8),
// C2 (bit 10) and C3 (bit 14) are read by compare.
uint16_t exceptions(uint16_t status) { return static_cast<uint16_t>(status & x87_flag::all); }

// One arithmetic instruction on ST(0) = a, ST(1) = b, result in ST(0).
// The register-to-register forms with ST(0) as destination compute
// ST(0) op ST(1), so a is always the first operand.
#define DMSCONV_X87_BINARY(instruction)                                                              \
    ExtendedReal result;                                                                             \
    uint16_t cw = host_control(control), saved = 0, status = 0;                                     \
    __asm__ volatile("fnstcw %[saved]\n\t"                                                           \
                     "fldcw %[cw]\n\t"                                                               \
                     "fnclex\n\t"                                                                    \
                     "fldt %[b]\n\t"                                                                 \
                     "fldt %[a]\n\t" instruction " %%st(1), %%st\n\t"                                \
                     "fstpt %[r]\n\t"                                                                \
                     "fstp %%st(0)\n\t"                                                              \
                     "fnstsw %[status]\n\t"                                                          \
                     "fnclex\n\t"                                                                    \
                     "fldcw %[saved]"                                                                \
                     : [r] "=m"(result), [saved] "=m"(saved), [status] "=m"(status)                  \
                     : [a] "m"(a), [b] "m"(b), [cw] "m"(cw)                                          \
                     : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)", "memory"); \
    flags = static_cast<uint16_t>(flags | exceptions(status));                                      \
    return result

// A load into ST(0), stored as it stands.
#define DMSCONV_X87_LOAD(instruction, source)                                                        \
    ExtendedReal result;                                                                             \
    uint16_t status = 0;                                                                             \
    __asm__ volatile("fnclex\n\t" instruction " %[s]\n\t"                                            \
                     "fstpt %[r]\n\t"                                                                \
                     "fnstsw %[status]\n\t"                                                          \
                     "fnclex"                                                                        \
                     : [r] "=m"(result), [status] "=m"(status)                                       \
                     : [s] "m"(source)                                                               \
                     : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)", "memory"); \
    flags = static_cast<uint16_t>(flags | exceptions(status));                                      \
    return result

// A store from ST(0) to memory under the caller's rounding control.
#define DMSCONV_X87_STORE(instruction, target)                                                       \
    uint16_t cw = host_control(control), saved = 0, status = 0;                                     \
    __asm__ volatile("fnstcw %[saved]\n\t"                                                           \
                     "fldcw %[cw]\n\t"                                                               \
                     "fnclex\n\t"                                                                    \
                     "fldt %[v]\n\t" instruction " %[t]\n\t"                                         \
                     "fnstsw %[status]\n\t"                                                          \
                     "fnclex\n\t"                                                                    \
                     "fldcw %[saved]"                                                                \
                     : [t] "=m"(target), [saved] "=m"(saved), [status] "=m"(status)                  \
                     : [v] "m"(value), [cw] "m"(cw)                                                  \
                     : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)", "memory"); \
    flags = static_cast<uint16_t>(flags | exceptions(status))

}  // namespace

// The loads do not depend on precision or rounding control; the host's
// control word masks everything already.
ExtendedReal load_single(uint32_t bits, uint16_t& flags) { DMSCONV_X87_LOAD("flds", bits); }
// Widening is exact, since 53 significant bits fit in 64, but it can still raise flags: a denormal
// operand, or a signalling NaN, which sets invalid and becomes quiet.
ExtendedReal load_double(uint64_t bits, uint16_t& flags) { DMSCONV_X87_LOAD("fldl", bits); }
// The 64-bit significand holds every int64_t exactly; 2^63-1 stays itself here, where a double
// would round it to 2^63.
ExtendedReal load_int64(int64_t value, uint16_t& flags) { DMSCONV_X87_LOAD("fildll", value); }

// The macro body uses the names a, b, control and flags directly, so these parameters cannot be
// renamed on their own.
ExtendedReal add(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags) { DMSCONV_X87_BINARY("fadd"); }
// Operand order matters from here on: b is pushed first and a lands on top, so a = 5 and b = 3
// give 2.
ExtendedReal sub(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags) { DMSCONV_X87_BINARY("fsub"); }
// Precision control shortens the significand but not the exponent range: 1e200 times 1e200 stays
// finite here and overflows only in store_double.
ExtendedReal mul(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags) { DMSCONV_X87_BINARY("fmul"); }
// A finite non-zero value over zero gives a signed infinity and the zero-divide flag, 0/0 a NaN
// and the invalid flag. Nothing is signalled beyond that, so the caller has to look at flags.
ExtendedReal div(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags) { DMSCONV_X87_BINARY("fdiv"); }

// Returns -1, 0 or 1 for a below, equal to or above b, and 2 when either is a NaN. Test for 2
// before testing the sign, or unordered passes for greater. There is no control parameter because
// a comparison rounds nothing.
int compare(ExtendedReal a, ExtendedReal b, uint16_t& flags) {
    uint16_t status = 0;
    // FCOMPP compares ST(0) = a with ST(1) = b and pops both.
    __asm__ volatile("fnclex\n\t"
                     "fldt %[b]\n\t"
                     "fldt %[a]\n\t"
                     "fcompp\n\t"
                     "fnstsw %[status]\n\t"
                     "fnclex"
                     : [status] "=m"(status)
                     : [a] "m"(a), [b] "m"(b)
                     : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)", "memory");
    // Recorded before the early returns below, so that the invalid flag a NaN raises reaches the
    // caller too.
    flags = static_cast<uint16_t>(flags | exceptions(status));
    // C3 C2 C0: 000 greater, 001 less, 100 equal, 111 unordered.
    constexpr uint16_t c0 = 0x0100, c2 = 0x0400, c3 = 0x4000;
    // Must come first: unordered sets all three bits, so testing C3 or C0 earlier would report a
    // NaN as equal or less.
    if (status & c2) return 2;
    if (status & c3) return 0;
    // Only C0 is left to decide: 1 against 2 sets it and gives -1, 2 against 1 leaves it clear and
    // gives 1.
    return (status & c0) ? -1 : 1;
}

// Rounds to 53 bits by the caller's rounding control; precision control has no effect on a store.
// Overflow, underflow and inexact can first appear here, even when the arithmetic before raised
// nothing.
uint64_t store_double(ExtendedReal value, uint16_t control, uint16_t& flags) {
    uint64_t bits = 0;
    // Unlike the other two macros this one does not return, so the pattern is handed back
    // afterwards.
    DMSCONV_X87_STORE("fstpl", bits);
    return bits;
}

// As store_double, but to 24 bits: under round-to-nearest 16777217 becomes 16777216 with the
// inexact flag, and 1e39 becomes infinity with overflow.
uint32_t store_single(ExtendedReal value, uint16_t control, uint16_t& flags) {
    uint32_t bits = 0;
    // The suffix sets the width written, four bytes here, and must match the type of bits; "fstpl"
    // would write past it.
    DMSCONV_X87_STORE("fstps", bits);
    return bits;
}

#undef DMSCONV_X87_BINARY
#undef DMSCONV_X87_LOAD
#undef DMSCONV_X87_STORE

}  // namespace x87_hardware

#endif
