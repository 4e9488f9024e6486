// Numeric entry on the screen: the finished entry line through the decimal
// conversion (decimal/field_conversion.h), and the refusal written below it.
#include "console/numeric_entry.h"

#include "console/text_screen.h"
#include "decimal/field_conversion.h"
#include "runtime/message_table.h"

namespace {

void echo_message(uint16_t key) {
    const uint8_t* text = find_message(key);
    for (; text != nullptr && *text != 0; ++text) write_char(*text);
}

// The refusal report: the error's text when there is one, then
// "Redo from start".
void redo_entry(std::optional<ErrorCode> code) {
    if (code) {
        end_line();
        echo_message(message_key_of_error(*code));
    }
    end_line();
    echo_message(error_code::redo_from_start);
    end_line();
}

}  // namespace

bool convert_entry(const uint8_t* line, Single* values, size_t count) {
    EntryVerdict verdict = convert_entry_line(line, values, count);
    if (!verdict.accepted) redo_entry(verdict.error);
    return verdict.accepted;
}
