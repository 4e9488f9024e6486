#include "arithmetic/x87_hardware.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace x87_hardware {

namespace {

constexpr uint16_t all = x87_flag::all;

uint16_t read_status() {
    uint16_t status;
    __asm__ volatile("fnstsw %0" : "=m"(status));
    return status;
}
void clear_flags() { __asm__ volatile("fnclex"); }
uint16_t read_control() {
    uint16_t control;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    return control;
}
void load_control(uint16_t control) { __asm__ volatile("fldcw %0" : : "m"(control)); }

// The host runs with all six exceptions masked (bits 0-5) and bit 6 set as
// FNINIT leaves it; precision and rounding control come from the caller.
// With the program's 1332h this is the host's usual 037Fh.
uint16_t host_control(uint16_t control) {
    return static_cast<uint16_t>(0x007F | (control & (x87_control::precision_mask | x87_control::rounding_mask)));
}

// An 80-bit operand in memory. Written as one 16-byte store where the host
// has SSE2: the processor can then forward it to the 10-byte FLD, where the
// two stores of significand and exponent would stall the load.
struct Slot {
    alignas(16) unsigned char bytes[16];
};

Slot slot(ExtendedReal x) {
    Slot s;
#if defined(__SSE2__)
    _mm_store_si128(reinterpret_cast<__m128i*>(s.bytes),
                    _mm_set_epi64x(static_cast<long long>(x.sign_exponent), static_cast<long long>(x.significand)));
#else
    std::memcpy(s.bytes, &x.significand, 8);
    std::memcpy(s.bytes + 8, &x.sign_exponent, 2);
#endif
    return s;
}

ExtendedReal extended(const Slot& s) {
    ExtendedReal x;
    std::memcpy(&x.significand, s.bytes, 8);
    std::memcpy(&x.sign_exponent, s.bytes + 8, 2);
    return x;
}

// Brackets one instruction. In exact mode the flags are cleared first if
// any are set (FNCLEX is slow on some processors, so only then) and read
// after it; in sticky mode neither: the flags pile up in the host's status
// word. The host's control word is changed only when it differs, and no flag
// is left that the host's own word would turn into a pending trap (a host
// word with unmasked exceptions forces exact mode).
class Bracket {
public:
    Bracket(uint16_t control, FlagMode mode, bool set_control)
        : saved_(read_control()), wanted_(set_control ? host_control(control) : saved_),
          exact_(mode == FlagMode::Exact || (saved_ & all) != all) {
        if (exact_ && (read_status() & all)) clear_flags();
        if (wanted_ != saved_) load_control(wanted_);
    }
    Bracket(const Bracket&) = delete;
    Bracket& operator=(const Bracket&) = delete;

    bool exact() const { return exact_; }

    // The flags the instruction raised (none in sticky mode); `status` is
    // the status word read after it.
    uint16_t finish(uint16_t status) {
        uint16_t raised = static_cast<uint16_t>(status & all);
        if (raised & ~saved_ & all) clear_flags();
        if (wanted_ != saved_) load_control(saved_);
        return raised;
    }
    uint16_t finish() { return finish(exact_ ? read_status() : uint16_t{0}); }

private:
    uint16_t saved_;
    uint16_t wanted_;
    bool exact_;
};

// One arithmetic instruction on ST(0) = a, ST(1) = b, result in ST(0).
// The register-to-register forms with ST(0) as destination compute
// ST(0) op ST(1), so a is always the first operand.
#define DMSCONV_X87_BINARY(instruction)                                                               \
    Slot result, first = slot(a), second = slot(b);                                                   \
    Bracket bracket(control, mode, true);                                                             \
    __asm__ volatile("fldt %[b]\n\t"                                                                  \
                     "fldt %[a]\n\t" instruction " %%st(1), %%st\n\t"                                 \
                     "fstpt %[r]\n\t"                                                                 \
                     "fstp %%st(0)"                                                                   \
                     : [r] "=m"(result.bytes)                                                         \
                     : [a] "m"(first.bytes), [b] "m"(second.bytes)                                    \
                     : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");          \
    flags = static_cast<uint16_t>(flags | bracket.finish());                                          \
    return extended(result)

// A load into ST(0), stored as it stands (FSTP m80 raises nothing).
#define DMSCONV_X87_LOAD(instruction, source)                                                         \
    Slot result;                                                                                      \
    Bracket bracket(0, mode, false);                                                                  \
    __asm__ volatile(instruction " %[s]\n\t"                                                          \
                     "fstpt %[r]"                                                                     \
                     : [r] "=m"(result.bytes)                                                         \
                     : [s] "m"(source)                                                                \
                     : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");          \
    flags = static_cast<uint16_t>(flags | bracket.finish());                                          \
    return extended(result)

// A store from ST(0) to memory under the caller's rounding control.
#define DMSCONV_X87_STORE(instruction, target)                                                        \
    Slot source = slot(value);                                                                        \
    Bracket bracket(control, mode, true);                                                             \
    __asm__ volatile("fldt %[v]\n\t" instruction " %[t]"                                              \
                     : [t] "=m"(target)                                                               \
                     : [v] "m"(source.bytes)                                                          \
                     : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");          \
    flags = static_cast<uint16_t>(flags | bracket.finish())

}  // namespace

uint16_t host_flags() { return static_cast<uint16_t>(read_status() & all); }
void clear_host_flags() { clear_flags(); }

// The loads do not depend on precision or rounding control.
ExtendedReal load_single(uint32_t bits, uint16_t& flags, FlagMode mode) { DMSCONV_X87_LOAD("flds", bits); }
ExtendedReal load_double(uint64_t bits, uint16_t& flags, FlagMode mode) { DMSCONV_X87_LOAD("fldl", bits); }
ExtendedReal load_int64(int64_t value, uint16_t& flags, FlagMode mode) { DMSCONV_X87_LOAD("fildll", value); }

ExtendedReal add(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags, FlagMode mode) {
    DMSCONV_X87_BINARY("fadd");
}
ExtendedReal sub(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags, FlagMode mode) {
    DMSCONV_X87_BINARY("fsub");
}
ExtendedReal mul(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags, FlagMode mode) {
    DMSCONV_X87_BINARY("fmul");
}
ExtendedReal div(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags, FlagMode mode) {
    DMSCONV_X87_BINARY("fdiv");
}

int compare(ExtendedReal a, ExtendedReal b, uint16_t& flags, FlagMode mode) {
    Slot first = slot(a), second = slot(b);
    Bracket bracket(0, mode, false);
    bool below = false, equal = false, unordered = false;
    // FCOMIP compares ST(0) = a with ST(1) = b into ZF, PF and CF (with the
    // same exceptions as FCOM: any NaN is invalid), and pops one.
    __asm__ volatile("fldt %[b]\n\t"
                     "fldt %[a]\n\t"
                     "fcomip %%st(1), %%st\n\t"
                     "fstp %%st(0)"
                     : "=@ccc"(below), "=@ccz"(equal), "=@ccp"(unordered)
                     : [a] "m"(first.bytes), [b] "m"(second.bytes)
                     : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
    flags = static_cast<uint16_t>(flags | bracket.finish());
    // ZF PF CF: 000 greater, 001 less, 100 equal, 111 unordered.
    if (unordered) return 2;
    if (equal) return 0;
    return below ? -1 : 1;
}

uint64_t store_double(ExtendedReal value, uint16_t control, uint16_t& flags, FlagMode mode) {
    uint64_t bits = 0;
    DMSCONV_X87_STORE("fstpl", bits);
    return bits;
}

uint32_t store_single(ExtendedReal value, uint16_t control, uint16_t& flags, FlagMode mode) {
    uint32_t bits = 0;
    DMSCONV_X87_STORE("fstps", bits);
    return bits;
}

ExtendedReal multiply_chain(ExtendedReal x, const ExtendedReal* const* factors, int count, uint16_t control,
                            uint16_t& flags, FlagMode mode) {
    if (count <= 0) return x;
    Slot result, first = slot(x);
    Bracket bracket(control, mode, true);
    // Each factor is read straight from its 80-bit table entry; FMULP
    // multiplies ST(1) = the product so far by ST(0) = the factor and pops.
    switch (count) {
    case 1:
        __asm__ volatile("fldt %[x]\n\t"
                         "fldt %[f0]\n\t"
                         "fmulp\n\t"
                         "fstpt %[r]"
                         : [r] "=m"(result.bytes)
                         : [x] "m"(first.bytes), [f0] "m"(*factors[0])
                         : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
        break;
    case 2:
        __asm__ volatile("fldt %[x]\n\t"
                         "fldt %[f0]\n\t"
                         "fmulp\n\t"
                         "fldt %[f1]\n\t"
                         "fmulp\n\t"
                         "fstpt %[r]"
                         : [r] "=m"(result.bytes)
                         : [x] "m"(first.bytes), [f0] "m"(*factors[0]), [f1] "m"(*factors[1])
                         : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
        break;
    default:
        __asm__ volatile("fldt %[x]\n\t"
                         "fldt %[f0]\n\t"
                         "fmulp\n\t"
                         "fldt %[f1]\n\t"
                         "fmulp\n\t"
                         "fldt %[f2]\n\t"
                         "fmulp\n\t"
                         "fstpt %[r]"
                         : [r] "=m"(result.bytes)
                         : [x] "m"(first.bytes), [f0] "m"(*factors[0]), [f1] "m"(*factors[1]),
                           [f2] "m"(*factors[2])
                         : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
        break;
    }
    flags = static_cast<uint16_t>(flags | bracket.finish());
    return extended(result);
}

bool multiply_chain_store_double(ExtendedReal x, const ExtendedReal* const* factors, int count, uint64_t limit_bits,
                                 uint16_t control, uint64_t& bits, uint16_t& flags, FlagMode mode) {
    // Operands the chain does not use still name valid memory.
    const ExtendedReal* f[3] = {&x, &x, &x};
    for (int i = 0; i < count && i < 3; ++i) f[i] = factors[i];
    // An integer x below 2^63 loads with FILD from a plain 64-bit word: no
    // 80-bit operand to move through memory.
    int32_t power = static_cast<int32_t>(x.sign_exponent & 0x7FFF) - extended_bias;
    bool integer = power >= 0 && power <= 62 && (x.significand << (power + 1)) == 0;
    int64_t whole = integer ? static_cast<int64_t>(x.significand >> (63 - power)) : 0;
    Slot first = slot(x);
    Bracket bracket(control, mode, true);
    uint32_t stored = 0;
    bits = 0;
    // After the chain: FCOMIP compares ST(0) = limit with ST(1) = product,
    // CF or ZF when the limit is at most the product; else FSTP m64.
#define DMSCONV_X87_CHAIN_TO_DOUBLE(load, chain)                                                      \
    __asm__ volatile(load "\n\t" chain                                                                \
                     "fldl %[limit]\n\t"                                                              \
                     "fcomip %%st(1), %%st\n\t"                                                       \
                     "jbe 1f\n\t"                                                                     \
                     "fstpl %[d]\n\t"                                                                 \
                     "movl $1, %[o]\n\t"                                                              \
                     "jmp 2f\n"                                                                       \
                     "1:\n\t"                                                                         \
                     "fstp %%st(0)\n"                                                                 \
                     "2:"                                                                             \
                     : [d] "+m"(bits), [o] "+r"(stored)                                               \
                     : [x] "m"(first.bytes), [w] "m"(whole), [f0] "m"(*f[0]), [f1] "m"(*f[1]),        \
                       [f2] "m"(*f[2]), [limit] "m"(limit_bits)                                       \
                     : "cc", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)")
#define DMSCONV_X87_STEP(n) "fldt %[f" #n "]\n\tfmulp\n\t"
#define DMSCONV_X87_CHAINS(load)                                                                      \
    switch (count) {                                                                                  \
    case 0: DMSCONV_X87_CHAIN_TO_DOUBLE(load, ""); break;                                             \
    case 1: DMSCONV_X87_CHAIN_TO_DOUBLE(load, DMSCONV_X87_STEP(0)); break;                            \
    case 2: DMSCONV_X87_CHAIN_TO_DOUBLE(load, DMSCONV_X87_STEP(0) DMSCONV_X87_STEP(1)); break;        \
    default:                                                                                          \
        DMSCONV_X87_CHAIN_TO_DOUBLE(load, DMSCONV_X87_STEP(0) DMSCONV_X87_STEP(1) DMSCONV_X87_STEP(2)); \
        break;                                                                                        \
    }
    if (integer) {
        DMSCONV_X87_CHAINS("fildll %[w]");
    } else {
        DMSCONV_X87_CHAINS("fldt %[x]");
    }
#undef DMSCONV_X87_CHAINS
#undef DMSCONV_X87_STEP
#undef DMSCONV_X87_CHAIN_TO_DOUBLE
    flags = static_cast<uint16_t>(flags | bracket.finish());
    return stored != 0;
}

uint32_t store_single_of_double(uint64_t bits, uint16_t control, uint16_t& flags, FlagMode mode) {
    uint32_t stored = 0;
    Bracket bracket(control, mode, true);
    __asm__ volatile("fldl %[v]\n\t"
                     "fstps %[t]"
                     : [t] "=m"(stored)
                     : [v] "m"(bits)
                     : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
    flags = static_cast<uint16_t>(flags | bracket.finish());
    return stored;
}

uint16_t enter_straight_run(uint16_t control) {
    uint16_t saved = read_control();
    uint16_t wanted = host_control(control);
    if (wanted != saved) load_control(wanted);
    return saved;
}

void leave_straight_run(uint16_t saved) {
    if (read_control() != saved) load_control(saved);
}

uint32_t straight_quotient_sum(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint16_t& flags_before) {
    // Each operand loaded on its own and each step on registers with its
    // first operand in ST(0), as the steps one by one run: an operation
    // with a memory operand raises no denormal flag beside a NaN and picks
    // between two NaNs otherwise.
    uint32_t stored;
    uint16_t status;
    __asm__ volatile("fnstsw %[s]\n\t"
                     "flds %[a]\n\t"
                     "flds %[c]\n\t"
                     "flds %[b]\n\t"
                     "fdiv %%st(1), %%st\n\t"  // b / c
                     "fstp %%st(1)\n\t"
                     "fadd %%st(1), %%st\n\t"  // + a
                     "fstp %%st(1)\n\t"
                     "flds %[e]\n\t"
                     "flds %[d]\n\t"
                     "fdiv %%st(1), %%st\n\t"  // d / e
                     "fstp %%st(1)\n\t"
                     "fxch\n\t"
                     "fadd %%st(1), %%st\n\t"  // the sum first, then the quotient
                     "fstp %%st(1)\n\t"
                     "fstps %[t]"
                     : [t] "=m"(stored), [s] "=m"(status)
                     : [a] "m"(a), [b] "m"(b), [c] "m"(c), [d] "m"(d), [e] "m"(e)
                     : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
    flags_before = static_cast<uint16_t>(status & all);
    return stored;
}

#undef DMSCONV_X87_BINARY
#undef DMSCONV_X87_LOAD
#undef DMSCONV_X87_STORE

}  // namespace x87_hardware
