#include "batch/angle_text.h"

#include <cstring>

#include "decimal/display_digits.h"
#include "decimal/field_conversion.h"
#include "runtime/run_time_errors.h"

Single angle_field_value(const uint8_t* text) {
    FieldRecord field = read_field(text, 0);
    Single value = single_of_field(field);
    // An entry holds one number: anything after it but the line's end is
    // refused, as "12abc" is at the prompt.
    if (field.terminator != 0) raise_error(error_code::redo_from_start);
    return value;
}

size_t decimal_degrees_text(Single value, char* text) {
    char shown[display_text_capacity];
    size_t length = format_single(value, shown);
    size_t skip = length != 0 && shown[0] == ' ' ? 1 : 0;
    std::memcpy(text, shown + skip, length - skip);
    return length - skip;
}
