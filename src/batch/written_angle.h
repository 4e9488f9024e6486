// The reader of written angles: the text of one batch line (or one CSV
// cell) to one or two angles, each its degrees, minutes and seconds as the
// texts of three entries of the dialogue, and a hemisphere. Nothing is
// converted here: the entries' texts go to the dialogue's own reading.
//
// The text is read once, left to right, into a short list of fields and
// hemisphere letters; the list, never the text, is then read again to
// settle what the line's marks and letters decide (a D between digits is
// the degree mark only in a written angle). Pure and reentrant: the state
// is the caller's record.
//
// What a line holds:
//   - fields, separated by a run of blanks, a separator (, ; : tab) or a
//     mark, blanks around a separator or mark belonging to it; two
//     separators with nothing between make an empty field (0), one at the
//     end makes none;
//   - marks after a field: degrees, minutes or seconds (the table in the
//     source lists each mark and why it is one);
//   - hemisphere letters N S E W (either case) before or after an angle,
//     glued to it or apart; S and W make the angle negative;
//   - a comment from a '#' at the line's start or after a blank (a '#'
//     glued to a number is an entry's suffix), kept after the values; a
//     line whose first byte other than blanks is '#' is a comment whole.
// A line is a written angle when it has a hemisphere letter, a minutes or
// seconds mark other than the ASCII ones, a letter mark (m, s), or ASCII
// marks of two kinds (° with ', ' with ", ...). In a written angle a mark
// gives its field's place, an unmarked field takes the place after the one
// before, and two angles may stand on one line where letters or marks end
// the first. Any other line reads its marks as separators (45'30'30 is
// 45, 30 and 30) and holds one angle of up to three fields in order.
#pragma once

#include <cstddef>
#include <cstdint>

// The longest field an entry takes: the line editor holds 255 characters.
constexpr size_t longest_field_bytes = 255;

enum class Hemisphere : uint8_t { None, North, South, East, West };

// Why the text is no angle, before any field converts.
enum class AngleFault : uint8_t {
    None,
    ControlByte,         // a byte below 20h (but tab): a key of the line editor or no text at all
    KeyByte,             // FEh, which the line editor drops as a key
    FieldTooLong,        // longer than the 255 characters an entry holds
    TooManyFields,       // more than three fields for one angle
    TooManyAngles,       // more than two
    TwoLetters,          // two hemisphere letters for one angle
    LetterAndSign,       // a hemisphere letter and a sign for one angle
    LetterWithoutAngle,  // a hemisphere letter alone
    LetterOnOneOfTwo,    // two angles, one with a letter and one without
    MarksOutOfOrder,     // minutes before degrees, seconds before minutes
};

struct TextSpan {
    uint32_t begin = 0, end = 0;
    size_t length() const { return end - begin; }
};

struct WrittenAngle {
    static constexpr int places = 3;  // degrees, minutes, seconds
    TextSpan place[places];           // an empty span: an empty entry, 0
    int first_field = 0;              // the number (from 1, over the line) of its first field
    Hemisphere hemisphere = Hemisphere::None;
    bool negative() const { return hemisphere == Hemisphere::South || hemisphere == Hemisphere::West; }
};

struct WrittenAngles {
    static constexpr int most = 2;
    int count = 0;  // 0: a line of blanks alone, or a comment line
    WrittenAngle angle[most];
    // The fields in the order of the line, for the messages.
    static constexpr int most_fields = most * WrittenAngle::places;
    int field_count = 0;
    TextSpan field[most_fields];
    // Where the comment kept after the values starts (with the blanks
    // before it); the text's length when there is none.
    size_t kept_from = 0;
    bool comment_line = false;  // the whole line is copied as it is
    AngleFault fault = AngleFault::None;
    int fault_field = 0;    // the field (from 1) the fault is in, 0 for the line
    uint8_t fault_byte = 0; // for ControlByte and KeyByte
};

struct AngleReadingRules {
    bool comments = true;  // '#' starts a comment (lines; not CSV cells)
};

// The whole reading of a line, whatever it holds (the batch reads the
// usual line with read_plain_angle first, and this only when that fails).
void read_written_angles(const uint8_t* text, size_t length, AngleReadingRules rules, WrittenAngles& angles);

// The usual line alone, for the batch's quick path: numbers apart and in
// order, no marks, letters (but exponents), comments or faults. True when
// the text is such a line: `angle` then holds its fields (at most three),
// as read_written_angles would read them into one angle, the line's kept
// text starting at its end. False for any other line, `angle` left with
// nothing to use: read_written_angles reads it whole.
struct PlainAngle {
    int fields = 0;
    TextSpan place[WrittenAngle::places];
};
bool read_plain_angle(const uint8_t* text, size_t length, PlainAngle& angle);

// The cause of a fault as the message shows it ("two hemisphere letters
// for one angle"); ControlByte and KeyByte name the byte after it.
const char* angle_fault_text(AngleFault fault);
