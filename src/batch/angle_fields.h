// A batch line cut into the fields of one angle: degrees, minutes, seconds.
//
// Fields are separated by a comma, a tab, a semicolon, a colon, a mark of a
// written angle (the degree sign in UTF-8, "'", "''" or a double quote), or
// a run of blanks. Blanks around a separator belong to it, so "45 , 30" is
// two fields; two separators with nothing between them give an empty field
// (",30" is 0 degrees 30 minutes, a TSV row with an empty cell keeps its
// place), and a separator at the end of the line gives none (45°30'30").
#pragma once

#include <cstddef>
#include <cstdint>

struct AngleFields {
    static constexpr int most = 3;
    struct Field {
        size_t begin = 0, end = 0;
        bool control_byte = false;  // holds a byte below 20h (never a number's)
    };
    int count = 0;  // 0 for a line of blanks alone
    Field field[most];
};

// False when the line holds more than three fields (the first three are
// then in `fields`).
bool split_angle_fields(const uint8_t* line, size_t length, AngleFields& fields);
