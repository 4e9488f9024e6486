// The reader's two readings, for tests: the usual form in one pass, and the
// full reading of every form. Wherever the usual one reads a field or a
// number, the full one gives the same record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decimal/field_reader.h"

namespace field_reader_internal {

// The usual field (the number in its usual form right at `position`, the
// terminator right after it) into `record`; false, `record` partly set,
// for anything else.
bool read_usual_field(const uint8_t* line, size_t position, FieldRecord& record);

// The same for a decimal number alone (read_number with radix 10).
bool read_usual_number(const uint8_t* line, size_t position, FieldRecord& record);
FieldRecord read_decimal_number_in_full(const uint8_t* line, size_t position);

}  // namespace field_reader_internal
