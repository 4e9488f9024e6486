#include "batch/angle_rows.h"

#include "batch/angle_fields.h"
#include "batch/angle_text.h"
#include "dialogue/angle_formula.h"
#include "runtime/message_table.h"

namespace {

struct RowRefused {
    ErrorCode code;
};

[[noreturn]] void refuse_row(ErrorCode code) { throw RowRefused{code}; }

// A 0 byte after the field while it converts, the line's own byte back
// afterwards, also when the field is refused.
class EndedField {
public:
    explicit EndedField(uint8_t* end) : end_(end), saved_(*end) { *end = 0; }
    ~EndedField() { *end_ = saved_; }
    EndedField(const EndedField&) = delete;
    EndedField& operator=(const EndedField&) = delete;

private:
    uint8_t* end_;
    uint8_t saved_;
};

AngleRow refused(ErrorCode code) { return {AngleRow::Kind::Refused, {}, code}; }

}  // namespace

AngleRow convert_angle_row(uint8_t* line, size_t length) {
    AngleFormulaRun formula;
    return convert_angle_row(line, length, formula);
}

AngleRow convert_angle_row(uint8_t* line, size_t length, const AngleFormulaRun& formula) {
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
    ScopedErrorIntercept intercepted(&refuse_row);  // only while it converts
    try {
        for (int n = 0; n < fields.count; ++n) {
            const AngleFields::Field& field = fields.field[n];
            EndedField ended(line + field.end);
            values[n] = angle_field_value(line + field.begin);
        }
        return {AngleRow::Kind::Value, formula(values[0], values[1], values[2]), 0};
    } catch (const RowRefused& refusal) {
        // As the error path before a report: the unit back in its start
        // state, whatever the fault left pending.
        reset_arithmetic();
        return refused(refusal.code);
    }
}

const char* refusal_text(ErrorCode refusal) {
    uint16_t key = refusal < 0x100 ? message_key_of_error(refusal) : refusal;
    const uint8_t* text = find_message(key);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}
