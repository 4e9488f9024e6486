// Fused sequences of the arithmetic unit, for the decimal conversions: one
// call for a fixed sequence of the unit's operations, with the same result,
// status flags and faults as the sequence run step by step.
#pragma once

#include <cstdint>

#include "arithmetic/arithmetic.h"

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

// A run of one fixed sequence over many rows (the batch's formula), each
// row's steps run straight: the unit's engine and control word are taken
// once when the run starts and, on the hardware engine, the host's control
// word is set once for the whole run. While a run lives nothing may change
// the unit's control word or engine; the unit's other operations may run in
// between.
class StraightRun {
public:
    StraightRun();
    ~StraightRun();
    StraightRun(const StraightRun&) = delete;
    StraightRun& operator=(const StraightRun&) = delete;

    // store_single(fp_add(fp_add(fp_div(b, c), a), fp_div(d, e))) with each
    // operand through fp_load_single: true with the same Single and status
    // flags as those steps, or false where the steps might fault (the
    // result would bear a mark: a NaN, an infinity or the largest finite
    // value), and the caller runs them one by one to raise what they raise.
    bool quotient_sum(Single a, Single b, Single c, Single d, Single e, Single& result) const;

private:
    EngineKind engine_;
    ArithmeticControl control_;
    bool straight_;         // the control word unmasks nothing a mark would not show
    uint16_t host_control_;  // the host's word before the run (hardware engine)
};
