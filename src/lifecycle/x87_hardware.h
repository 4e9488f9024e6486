// The hardware engine: the host's own x87 unit, reached through inline
// assembly on 80-bit memory operands. It exists only on x86 hosts whose
// long double is the x87 80-bit format (DMSCONV_X87_HARDWARE).
//
// Each operation saves the host's control word, loads one with every
// exception masked and the caller's precision and rounding control, clears
// the flags, runs the one instruction, reads the status word and puts the
// host's control word back: the host never traps and its own long double
// code is not affected.
#pragma once

#include <cstdint>

#include "lifecycle/arithmetic.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && defined(__LDBL_MANT_DIG__) && \
    __LDBL_MANT_DIG__ == 64
#define DMSCONV_X87_HARDWARE 1
#else
#define DMSCONV_X87_HARDWARE 0
#endif

#if DMSCONV_X87_HARDWARE
namespace x87_hardware {

ExtendedReal load_single(uint32_t bits, uint16_t& flags);
ExtendedReal load_double(uint64_t bits, uint16_t& flags);
ExtendedReal load_int64(int64_t value, uint16_t& flags);
ExtendedReal add(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags);
ExtendedReal sub(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags);
ExtendedReal mul(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags);
ExtendedReal div(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags);
int compare(ExtendedReal a, ExtendedReal b, uint16_t& flags);
uint64_t store_double(ExtendedReal value, uint16_t control, uint16_t& flags);
uint32_t store_single(ExtendedReal value, uint16_t control, uint16_t& flags);

}  // namespace x87_hardware
#endif
