// The C library: the dialogue's entry, formula and digits and the batch's
// reading of an angle, each call on an arithmetic unit of its own.
#include "dmsconv.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "arithmetic/arithmetic.h"
#include "batch/angle_rows.h"
#include "batch/written_angle.h"
#include "decimal/display_digits.h"
#include "decimal/field_conversion.h"
#include "dialogue/angle_formula.h"
#include "runtime/message_table.h"
#include "runtime/run_time_errors.h"

static_assert(sizeof(float) == sizeof(uint32_t), "the library's values are binary32");
static_assert(DMSCONV_DIGITS_ROOM >= display_text_capacity);

struct dmsconv_converter {
    EngineKind engine;
};

namespace {

constexpr dmsconv_engine engine_name(EngineKind kind) {
    return kind == EngineKind::Hardware ? DMSCONV_ENGINE_HARDWARE : DMSCONV_ENGINE_SOFTWARE;
}

// The engine the program itself runs on where nothing says otherwise.
EngineKind default_engine() {
    return engine_available(EngineKind::Hardware) ? EngineKind::Hardware : EngineKind::Software;
}

EngineKind engine_of(const dmsconv_converter* converter) {
    return converter != nullptr ? converter->engine : default_engine();
}

Single single_of(float value) {
    Single s;
    std::memcpy(&s.bits, &value, sizeof value);
    return s;
}

float float_of(Single value) {
    float f;
    std::memcpy(&f, &value.bits, sizeof f);
    return f;
}

// clang-format off
// A refusal of the program and the library's status for it.
struct StatusOfError {
    ErrorCode error;
    dmsconv_status status;
};
constexpr StatusOfError statuses_of_errors[] = {
    // error                          status
    {error_code::overflow,          DMSCONV_OVERFLOW},
    {error_code::division_by_zero,  DMSCONV_DIVISION_BY_ZERO},
    {error_code::type_mismatch,     DMSCONV_TYPE_MISMATCH},
    {error_code::redo_from_start,   DMSCONV_REDO_FROM_START},
};

// Texts that are not the program's messages.
struct StatusText {
    int status;
    const char* text;
};
constexpr StatusText own_texts[] = {
    // status                        text
    {DMSCONV_OK,                   ""},
    {DMSCONV_EMPTY,                "no angle"},
    {DMSCONV_TWO_ANGLES,           "two angles where one was asked for"},
    {DMSCONV_INVALID_ARGUMENT,     "invalid argument"},
    {DMSCONV_NO_ENGINE,            "engine not in this build"},
    {DMSCONV_INTERNAL_ERROR,       "internal error"},
};
// clang-format on

int status_of(ErrorCode error) {
    for (const StatusOfError& s : statuses_of_errors)
        if (s.error == error) return s.status;
    return DMSCONV_INTERNAL_ERROR;
}

// Runs `work` (giving a status) on a unit of its own for this call: the
// engine of the converter, the unit's start state, nothing left behind. An
// error the conversion raises ends up as its status.
template <typename Work>
int converting(const dmsconv_converter* converter, Work work) noexcept {
    try {
        ArithmeticUnitScope unit(engine_of(converter));
        return work();
    } catch (const RunTimeError& error) {
        return status_of(error.code);
    } catch (...) {
        return DMSCONV_INTERNAL_ERROR;
    }
}

size_t text_length(const char* text, size_t length) {
    return length == DMSCONV_NUL_TERMINATED ? std::strlen(text) : length;
}

// An entry line as the editor gives it: at most 255 bytes, none below 20h
// (the editor takes those as keys), then the 0 byte.
constexpr size_t entry_room = longest_field_bytes + 1;

bool entry_line(const char* text, size_t length, uint8_t (&line)[entry_room]) {
    if (length > longest_field_bytes) return false;
    for (size_t i = 0; i < length; ++i) {
        uint8_t byte = static_cast<uint8_t>(text[i]);
        if (byte < 0x20) return false;
        line[i] = byte;
    }
    line[length] = 0;
    return true;
}

int convert_entry(const char* text, size_t length, Single& value) {
    uint8_t line[entry_room];
    if (!entry_line(text, length, line)) return DMSCONV_REDO_FROM_START;
    EntryVerdict verdict = convert_entry_line(line, &value, 1);
    if (verdict.accepted) return DMSCONV_OK;
    return verdict.error ? status_of(*verdict.error) : DMSCONV_REDO_FROM_START;
}

// clang-format off
// Why the batch's reading refuses a text, and the library's status for it.
struct StatusOfFault {
    AngleFault fault;
    dmsconv_status status;
};
constexpr StatusOfFault statuses_of_faults[] = {
    // fault                              status
    {AngleFault::ControlByte,          DMSCONV_CONTROL_BYTE},
    {AngleFault::KeyByte,              DMSCONV_KEY_BYTE},
    {AngleFault::FieldTooLong,         DMSCONV_FIELD_TOO_LONG},
    {AngleFault::TooManyFields,        DMSCONV_TOO_MANY_FIELDS},
    {AngleFault::TooManyAngles,        DMSCONV_TOO_MANY_ANGLES},
    {AngleFault::TwoLetters,           DMSCONV_TWO_LETTERS},
    {AngleFault::LetterAndSign,        DMSCONV_LETTER_AND_SIGN},
    {AngleFault::LetterWithoutAngle,   DMSCONV_LETTER_WITHOUT_ANGLE},
    {AngleFault::LetterOnOneOfTwo,     DMSCONV_LETTER_ON_ONE_OF_TWO},
    {AngleFault::MarksOutOfOrder,      DMSCONV_MARKS_OUT_OF_ORDER},
};
// clang-format on

int status_of(AngleFault fault) {
    for (const StatusOfFault& s : statuses_of_faults)
        if (s.fault == fault) return s.status;
    return DMSCONV_INTERNAL_ERROR;
}

// The text of one or two angles as --batch reads a line, on the unit
// already in place, with the formula run made for it or for a run of
// angles: `count` values to `values`. The line's end is not part of the
// text, so a line feed in it is a control byte like any other; a comment
// after the angles is passed over, a comment line is no angle.
int convert_angles(const char* text, size_t length, float* values, int& count, const AngleFormulaRun& formula) {
    AngleRow row = convert_angle_row(reinterpret_cast<const uint8_t*>(text), length, AngleReadingRules{}, formula);
    switch (row.kind) {
    case AngleRow::Kind::Value:
        count = row.count;
        for (int n = 0; n < row.count; ++n) values[n] = float_of(row.value[n]);
        return DMSCONV_OK;
    case AngleRow::Kind::Empty:
    case AngleRow::Kind::Comment: return DMSCONV_EMPTY;
    case AngleRow::Kind::Refused: break;
    }
    return row.fault != AngleFault::None ? status_of(row.fault) : status_of(row.refusal);
}

// One angle: a line of two (a latitude and a longitude) is refused.
int convert_angle(const char* text, size_t length, float& value, const AngleFormulaRun& formula) {
    float values[2];
    int count = 0;
    int status = convert_angles(text, length, values, count, formula);
    if (status != DMSCONV_OK) return status;
    if (count != 1) return DMSCONV_TWO_ANGLES;
    value = values[0];
    return DMSCONV_OK;
}

}  // namespace

extern "C" {

const char* dmsconv_version(void) { return "0.1.0"; }

int dmsconv_engine_available(dmsconv_engine engine) {
    switch (engine) {
    case DMSCONV_ENGINE_DEFAULT:
    case DMSCONV_ENGINE_SOFTWARE: return 1;
    case DMSCONV_ENGINE_HARDWARE: return engine_available(EngineKind::Hardware) ? 1 : 0;
    }
    return 0;
}

const char* dmsconv_message(int status) {
    for (const StatusText& own : own_texts)
        if (own.status == status) return own.text;
    for (const StatusOfFault& s : statuses_of_faults)
        if (s.status == status) return angle_fault_text(s.fault);
    for (const StatusOfError& s : statuses_of_errors) {
        if (s.status != status) continue;
        uint16_t key = s.error < 0x100 ? message_key_of_error(s.error) : s.error;
        const uint8_t* text = find_message(key);
        return text != nullptr ? reinterpret_cast<const char*>(text) : "";
    }
    return "unknown status";
}

dmsconv_converter* dmsconv_converter_new(dmsconv_engine engine) {
    EngineKind kind = default_engine();
    if (engine == DMSCONV_ENGINE_SOFTWARE) kind = EngineKind::Software;
    else if (engine == DMSCONV_ENGINE_HARDWARE) kind = EngineKind::Hardware;
    else if (engine != DMSCONV_ENGINE_DEFAULT) return nullptr;
    if (!engine_available(kind)) return nullptr;
    return new (std::nothrow) dmsconv_converter{kind};
}

void dmsconv_converter_free(dmsconv_converter* converter) { delete converter; }

dmsconv_engine dmsconv_converter_engine(const dmsconv_converter* converter) {
    return engine_name(engine_of(converter));
}

int dmsconv_entry(const dmsconv_converter* converter, const char* text, size_t length, float* value) {
    if (text == nullptr || value == nullptr) return DMSCONV_INVALID_ARGUMENT;
    return converting(converter, [&]() -> int {
        Single converted;
        int status = convert_entry(text, text_length(text, length), converted);
        if (status == DMSCONV_OK) *value = float_of(converted);
        return status;
    });
}

int dmsconv_formula(const dmsconv_converter* converter, float degrees, float minutes, float seconds, float* value) {
    if (value == nullptr) return DMSCONV_INVALID_ARGUMENT;
    return converting(converter, [&]() -> int {
        *value = float_of(decimal_degrees(single_of(degrees), single_of(minutes), single_of(seconds)));
        return DMSCONV_OK;
    });
}

int dmsconv_degrees(const dmsconv_converter* converter, const char* degrees, const char* minutes,
                    const char* seconds, float* value) {
    if (degrees == nullptr || minutes == nullptr || seconds == nullptr || value == nullptr)
        return DMSCONV_INVALID_ARGUMENT;
    return converting(converter, [&]() -> int {
        Single fields[3];
        const char* texts[3] = {degrees, minutes, seconds};
        for (int n = 0; n < 3; ++n) {
            int status = convert_entry(texts[n], std::strlen(texts[n]), fields[n]);
            if (status != DMSCONV_OK) return status;
        }
        *value = float_of(decimal_degrees(fields[0], fields[1], fields[2]));
        return DMSCONV_OK;
    });
}

size_t dmsconv_format(const dmsconv_converter* converter, float value, char* text, size_t room) {
    if (text == nullptr || room == 0) return 0;
    char digits[angle_text_room];
    size_t length = 0;
    int status = converting(converter, [&]() -> int {
        length = decimal_degrees_text(single_of(value), digits);
        return DMSCONV_OK;
    });
    if (status != DMSCONV_OK || length + 1 > room) {
        text[0] = 0;
        return 0;
    }
    std::memcpy(text, digits, length);
    text[length] = 0;
    return length;
}

int dmsconv_angle(const dmsconv_converter* converter, const char* text, size_t length, float* value) {
    if (text == nullptr || value == nullptr) return DMSCONV_INVALID_ARGUMENT;
    return converting(converter, [&]() -> int {
        AngleFormulaRun formula;
        return convert_angle(text, text_length(text, length), *value, formula);
    });
}

int dmsconv_angle_pair(const dmsconv_converter* converter, const char* text, size_t length, float* values,
                       int* count) {
    if (text == nullptr || values == nullptr || count == nullptr) return DMSCONV_INVALID_ARGUMENT;
    return converting(converter, [&]() -> int {
        AngleFormulaRun formula;
        float read[2];
        int n = 0;
        int status = convert_angles(text, text_length(text, length), read, n, formula);
        if (status != DMSCONV_OK) return status;
        for (int i = 0; i < n; ++i) values[i] = read[i];
        *count = n;
        return DMSCONV_OK;
    });
}

size_t dmsconv_angles(const dmsconv_converter* converter, const char* const* texts, const size_t* lengths,
                      size_t count, float* values, int* statuses) {
    if (count == 0) return 0;
    if (texts == nullptr || values == nullptr) {
        if (statuses != nullptr)
            for (size_t i = 0; i < count; ++i) statuses[i] = DMSCONV_INVALID_ARGUMENT;
        return count;
    }
    size_t refused = 0;
    size_t done = 0;
    // One unit for the whole run: a refused angle leaves it in its start
    // state for the next, as the batch's rows do.
    int status = converting(converter, [&]() -> int {
        AngleFormulaRun formula;
        for (; done < count; ++done) {
            int result = DMSCONV_INVALID_ARGUMENT;
            values[done] = NAN;
            if (texts[done] != nullptr) {
                size_t length = lengths != nullptr ? lengths[done] : std::strlen(texts[done]);
                result = convert_angle(texts[done], length, values[done], formula);
            }
            if (result != DMSCONV_OK && result != DMSCONV_EMPTY) ++refused;
            if (statuses != nullptr) statuses[done] = result;
        }
        return DMSCONV_OK;
    });
    // Only a fault of the library itself stops the run: the rest has no value.
    for (; status != DMSCONV_OK && done < count; ++done) {
        values[done] = NAN;
        if (statuses != nullptr) statuses[done] = status;
        ++refused;
    }
    return refused;
}

}  // extern "C"
