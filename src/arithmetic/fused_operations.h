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
