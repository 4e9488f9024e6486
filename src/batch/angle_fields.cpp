#include "batch/angle_fields.h"

#include <array>

namespace {

enum class ByteKind : uint8_t { Text, Blank, Separator, Control, Quote, DegreeLead };

// The degree sign in UTF-8 is C2h B0h; a C2h before anything else is text.
constexpr uint8_t degree_lead = 0xC2, degree_trail = 0xB0;

constexpr std::array<ByteKind, 256> byte_kinds = [] {
    std::array<ByteKind, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[static_cast<size_t>(c)] = ByteKind::Control;
    table[' '] = ByteKind::Blank;
    for (int c : {',', '\t', ';', ':', '"'}) table[static_cast<size_t>(c)] = ByteKind::Separator;
    table['\''] = ByteKind::Quote;
    table[degree_lead] = ByteKind::DegreeLead;
    return table;
}();

// The width of the separator at `i` (0: none there).
size_t separator_width(const uint8_t* line, size_t i, size_t length) {
    switch (byte_kinds[line[i]]) {
    case ByteKind::Separator: return 1;
    case ByteKind::Quote: return i + 1 < length && line[i + 1] == '\'' ? 2 : 1;  // '' is a seconds mark
    case ByteKind::DegreeLead: return i + 1 < length && line[i + 1] == degree_trail ? 2 : 0;
    default: return 0;
    }
}

size_t skip_blanks(const uint8_t* line, size_t i, size_t length) {
    while (i < length && line[i] == ' ') ++i;
    return i;
}

}  // namespace

bool split_angle_fields(const uint8_t* line, size_t length, AngleFields& fields) {
    fields.count = 0;
    size_t i = skip_blanks(line, 0, length);
    if (i == length) return true;
    for (;;) {
        // The field: everything up to a blank or a separator.
        AngleFields::Field field;
        field.begin = i;
        for (; i < length; ++i) {
            ByteKind kind = byte_kinds[line[i]];
            if (kind == ByteKind::Text) continue;
            if (kind == ByteKind::Control) {
                field.control_byte = true;
                continue;
            }
            if (kind == ByteKind::DegreeLead && separator_width(line, i, length) == 0) continue;
            break;
        }
        field.end = i;
        if (fields.count == AngleFields::most) return false;
        fields.field[fields.count++] = field;

        // The separator: blanks, at most one mark or sign with its blanks.
        i = skip_blanks(line, i, length);
        if (i < length) {
            if (size_t width = separator_width(line, i, length)) i = skip_blanks(line, i + width, length);
        }
        if (i == length) return true;
    }
}
