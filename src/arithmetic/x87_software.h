// The software engine: x87 arithmetic in integer arithmetic only, on any host.
// Results and exception flags are those of a 387-class x87 with every
// exception masked (see x87_engines.h).
#pragma once

#include <cstdint>

#include "arithmetic/values.h"

namespace x87_software {

ExtendedReal load_single(uint32_t bits, uint16_t& flags);
ExtendedReal load_double(uint64_t bits, uint16_t& flags);
ExtendedReal load_int64(int64_t value, uint16_t& flags);
ExtendedReal add(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags);
ExtendedReal sub(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags);
ExtendedReal mul(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags);
ExtendedReal div(ExtendedReal a, ExtendedReal b, uint16_t control, uint16_t& flags);
// x times *factors[0], *factors[1], ... in turn (count 0..3), each product
// rounded: the same as `count` calls of mul().
ExtendedReal multiply_chain(ExtendedReal x, const ExtendedReal* const* factors, int count, uint16_t control,
                            uint16_t& flags);
// -1, 0, 1, or 2 when unordered (any NaN or unsupported operand: invalid).
int compare(ExtendedReal a, ExtendedReal b, uint16_t& flags);
uint64_t store_double(ExtendedReal value, uint16_t control, uint16_t& flags);
uint32_t store_single(ExtendedReal value, uint16_t control, uint16_t& flags);

}  // namespace x87_software
