#include "batch/angle_rows.h"

#include <cstring>

#include "batch/angle_fields.h"
#include "decimal/field_conversion.h"
#include "dialogue/angle_formula.h"
#include "runtime/message_table.h"

namespace {

AngleRow refused(ErrorCode code) {
    // As the error path before a report: the unit back in its start state,
    // whatever the fault left pending.
    reset_arithmetic();
    return {AngleRow::Kind::Refused, {}, code};
}

// The field's text as the line editor would hand it over: ended by a 0
// byte (`length` is at most longest_field_bytes).
struct EntryText {
    uint8_t bytes[longest_field_bytes + 1];
    EntryText(const uint8_t* text, size_t length) {
        std::memcpy(bytes, text, length);
        bytes[length] = 0;
    }
};

// One field as one entry of the dialogue takes it: an empty field is 0.
// An entry holds one number: anything after it but the line's end is
// refused, as "12abc" is at the prompt.
FieldValue entry_value(const uint8_t* text, size_t length) {
    EntryText entry(text, length);
    FieldRecord field = read_field(entry.bytes, 0);
    FieldValue value = convert_field(field);
    if (!value.refusal && field.terminator != 0) value.refusal = error_code::redo_from_start;
    return value;
}

}  // namespace

AngleRow convert_angle_row(const uint8_t* line, size_t length) {
    AngleFormulaRun formula;
    return convert_angle_row(line, length, formula);
}

AngleRow convert_angle_row(const uint8_t* line, size_t length, const AngleFormulaRun& formula) {
    AngleFields fields;
    if (!split_angle_fields(line, length, fields)) return refused(error_code::redo_from_start);
    if (fields.count == 0) return {};
    // Text no entry can hold refuses the line before any field converts.
    for (int n = 0; n < fields.count; ++n) {
        const AngleFields::Field& field = fields.field[n];
        if (field.control_byte || field.end - field.begin > longest_field_bytes)
            return refused(error_code::redo_from_start);
    }
    Single values[AngleFields::most] = {};
    for (int n = 0; n < fields.count; ++n) {
        const AngleFields::Field& field = fields.field[n];
        FieldValue value = entry_value(line + field.begin, field.end - field.begin);
        if (value.refusal) return refused(*value.refusal);
        values[n] = value.value;
    }
    AngleRow row{AngleRow::Kind::Value, {}, 0};
    if (auto refusal = refusal_of([&] { row.value = formula(values[0], values[1], values[2]); }))
        return refused(*refusal);
    return row;
}

const char* refusal_text(ErrorCode refusal) {
    uint16_t key = refusal < 0x100 ? message_key_of_error(refusal) : refusal;
    const uint8_t* text = find_message(key);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

size_t decimal_degrees_text(Single value, char* text) {
    char shown[display_text_capacity];
    size_t length = format_single(value, shown);
    size_t skip = length != 0 && shown[0] == ' ' ? 1 : 0;
    std::memcpy(text, shown + skip, length - skip);
    return length - skip;
}
