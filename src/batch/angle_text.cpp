#include "batch/angle_text.h"

#include <cstring>
#include <string>

#include "console/number_display.h"
#include "console/numeric_entry_internal.h"
#include "runtime/run_time_errors.h"

Single angle_field_value(const uint8_t* text) {
    ConvertedField field = convert_field(text, 0);
    // An entry holds one number: anything after it but the line's end is
    // refused, as "12abc" is at the prompt.
    if (field.terminator != 0) raise_error(error_code::redo_from_start);
    return field.value;
}

size_t decimal_degrees_text(Single value, char* text) {
    std::string shown = format_single(value);
    size_t skip = !shown.empty() && shown[0] == ' ' ? 1 : 0;
    size_t length = shown.size() - skip;
    std::memcpy(text, shown.data() + skip, length);
    return length;
}
