#include "batch/angle_rows.h"

#include <algorithm>
#include <cstring>

#include "decimal/field_conversion.h"
#include "runtime/message_table.h"

namespace {

// One field as one entry of the dialogue takes it. An entry holds one
// number: anything after it but the line's end is refused, as "12abc" is
// at the prompt. A refusal is raised.
Single entry_value(const uint8_t* text, size_t length) {
    // Read as the line editor would hand the text over, ended by a 0 byte.
    FieldRecord field = read_field_of_bytes(text, length);
    Single value = single_of_field(field);
    if (field.terminator != 0) raise_error(error_code::redo_from_start);
    return value;
}

// The number (from 1, over the line) of the angle's field at `span`.
int field_number(const WrittenAngles& angles, const WrittenAngle& angle, const TextSpan& span) {
    int n = angle.first_field;
    while (n < angles.field_count && angles.field[n - 1].begin != span.begin) ++n;
    return n;
}

void refuse(AngleRow& row, ErrorCode code, int field, TextSpan text) {
    // As the error path before a report: the unit back in its start state,
    // whatever the fault left pending.
    reset_arithmetic();
    row.kind = AngleRow::Kind::Refused;
    row.count = 0;
    row.refusal = code;
    row.field = field;
    row.field_text = text;
}

// The usual line's one angle: its fields are the line's first ones, in
// order, with no letter to negate it.
void convert_plain_angle(AngleRow& row, const uint8_t* text, const PlainAngle& plain,
                         const AngleFormulaRun& formula) {
    int field = 0;  // the field converting, 0 for the formula
    auto refusal = refusal_of([&] {
        Single places[WrittenAngle::places] = {};  // a place no field holds is 0, as an empty entry
        for (int p = 0; p < plain.fields; ++p) {
            const TextSpan& span = plain.place[p];
            if (span.length() == 0) continue;
            field = p + 1;
            places[p] = entry_value(text + span.begin, span.length());
        }
        field = 0;
        row.value[0] = formula(places[0], places[1], places[2]);
    });
    if (refusal) return refuse(row, *refusal, field, field > 0 ? plain.place[field - 1] : TextSpan{});
    row.kind = AngleRow::Kind::Value;
    row.count = 1;
}

constexpr uint32_t sign_bit = 0x80000000;

// Any other line, read whole.
void convert_written_angles(AngleRow& row, const uint8_t* text, size_t length, AngleReadingRules rules,
                            const AngleFormulaRun& formula) {
    WrittenAngles angles;
    read_written_angles(text, length, rules, angles);
    row.kept_from = angles.kept_from;
    if (angles.comment_line) {
        row.kind = AngleRow::Kind::Comment;
        return;
    }
    if (angles.fault != AngleFault::None) {
        row.kind = AngleRow::Kind::Refused;
        row.fault = angles.fault;
        row.field = angles.fault_field;
        if (row.field > 0) row.field_text = angles.field[row.field - 1];
        row.byte = angles.fault_byte;
        return;
    }
    if (angles.count == 0) return;
    // One intercept for the row: a field's refusal, or the formula's.
    int field = 0;  // the field converting, 0 for the formula
    TextSpan field_text;
    auto refusal = refusal_of([&] {
        for (int n = 0; n < angles.count; ++n) {
            const WrittenAngle& angle = angles.angle[n];
            Single places[WrittenAngle::places] = {};  // a place no field holds is 0, as an empty entry
            for (int p = 0; p < WrittenAngle::places; ++p) {
                const TextSpan& span = angle.place[p];
                if (span.length() == 0) continue;
                field = field_number(angles, angle, span);
                field_text = span;
                places[p] = entry_value(text + span.begin, span.length());
            }
            field = 0;
            Single& result = row.value[n];
            result = formula(places[0], places[1], places[2]);
            // Negation is exact: the dialogue's digits with a minus (and 0 stays 0).
            if (angle.negative() && (result.bits & ~sign_bit) != 0) result.bits ^= sign_bit;
        }
    });
    if (refusal) return refuse(row, *refusal, field, field > 0 ? field_text : TextSpan{});
    row.kind = AngleRow::Kind::Value;
    row.count = angles.count;
}

}  // namespace

AngleRow convert_angle_row(const uint8_t* text, size_t length, AngleReadingRules rules,
                           const AngleFormulaRun& formula) {
    AngleRow row;
    PlainAngle plain;
    if (read_plain_angle(text, length, plain)) {
        row.kept_from = length;
        if (plain.fields > 0) convert_plain_angle(row, text, plain, formula);
    } else {
        convert_written_angles(row, text, length, rules, formula);
    }
    return row;
}

AngleRow convert_angle_row(const uint8_t* text, size_t length) {
    AngleFormulaRun formula;
    return convert_angle_row(text, length, AngleReadingRules{}, formula);
}

const char* refusal_text(ErrorCode refusal) {
    uint16_t key = refusal < 0x100 ? message_key_of_error(refusal) : refusal;
    const uint8_t* text = find_message(key);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

size_t row_message(const AngleRow& row, const uint8_t* text, char* message) {
    constexpr size_t longest_shown = 40;  // of a field's text; the rest is "..."
    // "field 123 ('" (13), the text (4 bytes a byte at most), "...'): " (7),
    // the longest cause (under 80).
    static_assert(13 + 4 * longest_shown + 7 + 80 <= row_message_room);
    constexpr char hex[] = "0123456789ABCDEF";
    char* at = message;
    auto put = [&](const char* s) {
        size_t n = std::strlen(s);
        std::memcpy(at, s, n);
        at += n;
    };
    if (row.field > 0) {
        put("field ");
        char digits[4];
        int count = 0;
        for (int n = row.field; n > 0 || count == 0; n /= 10) digits[count++] = static_cast<char>('0' + n % 10);
        while (count > 0) *at++ = digits[--count];
        put(" ('");
        size_t shown = std::min(row.field_text.length(), longest_shown);
        for (size_t i = 0; i < shown; ++i) {
            uint8_t c = text[row.field_text.begin + i];
            if (c >= 0x20 && c < 0x7F && c != '\\') {
                *at++ = static_cast<char>(c);
            } else {
                *at++ = '\\';
                *at++ = 'x';
                *at++ = hex[c >> 4];
                *at++ = hex[c & 15];
            }
        }
        if (shown < row.field_text.length()) put("...");
        put("'): ");
    }
    if (row.fault == AngleFault::ControlByte || row.fault == AngleFault::KeyByte) {
        // "control character 01h", "byte FEh, a key ...": the byte named.
        put(row.fault == AngleFault::ControlByte ? "control character " : "byte ");
        *at++ = hex[row.byte >> 4];
        *at++ = hex[row.byte & 15];
        *at++ = 'h';
        if (row.fault == AngleFault::KeyByte) put(", which the dialogue takes as a key, not as text");
    } else {
        put(row.fault == AngleFault::None ? refusal_text(row.refusal) : angle_fault_text(row.fault));
    }
    return static_cast<size_t>(at - message);
}

size_t decimal_degrees_text(Single value, char* text) { return format_single(value, text, PlusSign::None); }
