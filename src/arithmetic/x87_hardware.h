// The hardware engine: the host's own x87 unit, reached through inline
// assembly on 80-bit memory operands. It is built only for x86 hosts whose
// long double is the x87 80-bit format (see x87_engines.h); elsewhere these
// are declared and never called.
//
// Each operation runs its one instruction under a control word with every
// exception masked and the caller's precision and rounding control, reads
// the status word for the flags it raised, and gives the host its own
// control word back: the host never traps and its own long double code is
// not affected.
#pragma once

#include <cstdint>

#include "arithmetic/values.h"

namespace x87_hardware {

// Exact: `flags` gets every exception the operation raised. Sticky: the
// status word is neither cleared nor read (that is what costs most); the
// exceptions pile up in the host's status word, read with host_flags().
enum class FlagMode { Exact, Sticky };

uint16_t host_flags();
void clear_host_flags();

ExtendedReal load_single(uint32_t bits, uint16_t& flags, FlagMode mode = FlagMode::Exact);
ExtendedReal load_double(uint64_t bits, uint16_t& flags, FlagMode mode = FlagMode::Exact);
ExtendedReal load_int64(int64_t value, uint16_t& flags, FlagMode mode = FlagMode::Exact);
ExtendedReal add(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags, FlagMode mode = FlagMode::Exact);
ExtendedReal sub(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags, FlagMode mode = FlagMode::Exact);
ExtendedReal mul(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags, FlagMode mode = FlagMode::Exact);
ExtendedReal div(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags, FlagMode mode = FlagMode::Exact);
int compare(ExtendedReal a, ExtendedReal b, uint16_t& flags, FlagMode mode = FlagMode::Exact);
uint64_t store_double(ExtendedReal value, uint16_t control, uint16_t& flags, FlagMode mode = FlagMode::Exact);
uint32_t store_single(ExtendedReal value, uint16_t control, uint16_t& flags, FlagMode mode = FlagMode::Exact);
// x times *factors[0], *factors[1], ... in turn (count 0..3), each product
// rounded under the control word: the same as `count` calls of mul(), with
// the products kept on the x87 stack in between.
ExtendedReal multiply_chain(ExtendedReal x, const ExtendedReal* const* factors, int count, uint16_t control,
                            uint16_t& flags, FlagMode mode = FlagMode::Exact);

// multiply_chain (count 0..3), then the product stored to a double if it is
// below the double `limit_bits`; true when stored. For positive x and
// factors whose products are normal numbers (the caller makes sure) and a
// positive normal limit: then the compare raises nothing.
bool multiply_chain_store_double(ExtendedReal x, const ExtendedReal* const* factors, int count, uint64_t limit_bits,
                                 uint16_t control, uint64_t& bits, uint16_t& flags, FlagMode mode = FlagMode::Exact);
// A double loaded and stored as a Single: store_single of load_double, for
// a normal double or zero (whose load raises nothing).
uint32_t store_single_of_double(uint64_t bits, uint16_t control, uint16_t& flags, FlagMode mode = FlagMode::Exact);

// For a run of straight sequences (fused_operations.h, StraightRun): the
// host's control word set to `control`'s precision and rounding with every
// exception masked, as each operation above sets it for its own
// instruction; gives the host's word to put back with leave_straight_run.
// The operations above keep working in between, and then have no word to
// change.
uint16_t enter_straight_run(uint16_t control);
void leave_straight_run(uint16_t saved);
// (b / c + a) + d / e stored to a Single, each operand loaded from a Single,
// under the control word that enter_straight_run set: the sequence of
// load_single, div, add, div, add and store_single in one go. The flags
// pile up in the host's status word, as in sticky mode; `flags_before` gets
// those it held before the sequence.
uint32_t straight_quotient_sum(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint16_t& flags_before);

}  // namespace x87_hardware
