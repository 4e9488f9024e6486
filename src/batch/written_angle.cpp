#include "batch/written_angle.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif


namespace {

enum class Rank : uint8_t { None, Degrees, Minutes, Seconds };

// What a mark says beyond its rank: the ASCII marks and the degree signs
// alone are the separators lines have always had (45'30'30 is three
// fields); two kinds of them, or any other mark, make a written angle.
enum class MarkKind : uint8_t { DegreeSign, Apostrophe, TwoApostrophes, DoubleQuote, Written };

struct MarkRow {
    const char* bytes;
    uint8_t length;
    Rank rank;
    MarkKind kind;
};

// clang-format off
// bytes            length  rank           kind                      why
constexpr MarkRow marks[] = {
    {"\xC2\xB0",     2,     Rank::Degrees, MarkKind::DegreeSign},     // U+00B0 the degree sign
    {"\xC2\xBA",     2,     Rank::Degrees, MarkKind::DegreeSign},     // U+00BA the masculine ordinal, the degree sign of Spanish keyboards
    {"\xCB\x9A",     2,     Rank::Degrees, MarkKind::DegreeSign},     // U+02DA the ring above, a look-alike
    {"''",           2,     Rank::Seconds, MarkKind::TwoApostrophes}, // two apostrophes for a double quote (before the one)
    {"'",            1,     Rank::Minutes, MarkKind::Apostrophe},     // the typewriter's minutes
    {"\xE2\x80\xB2", 3,     Rank::Minutes, MarkKind::Written},        // U+2032 the prime
    {"\xE2\x80\x99", 3,     Rank::Minutes, MarkKind::Written},        // U+2019 what word processors make of '
    {"\"",           1,     Rank::Seconds, MarkKind::DoubleQuote},    // the typewriter's seconds
    {"\xE2\x80\xB3", 3,     Rank::Seconds, MarkKind::Written},        // U+2033 the double prime
    {"\xE2\x80\x9D", 3,     Rank::Seconds, MarkKind::Written},        // U+201D what word processors make of "
};
// clang-format on

// What a letter means where it stands. A letter beside another letter is
// text (Nord, 12abc), but after a letter mark (46sN).
enum class Letter : uint8_t {
    Text,
    North,
    South,
    East,
    West,
    Minutes,            // a letter mark
    Seconds,            // a letter mark
    DegreesOrExponent,  // the entry's exponent letter (1D2 is 100) unless the line is a written angle
    EastOrExponent,     // the entry's exponent letter (26E is 26) unless the line is a written angle
};

struct LetterRow {
    char letter;
    Letter alone;         // at the start of a field, or apart
    Letter after_digits;  // glued to a number's digits before it
};

// clang-format off
// letter  alone          after digits                why
constexpr LetterRow letters[] = {
    {'N',  Letter::North, Letter::North},
    {'n',  Letter::North, Letter::North},
    {'S',  Letter::South, Letter::South},
    {'s',  Letter::South, Letter::Seconds},           // 46s: the seconds of PROJ's and GeoConvert's form
    {'E',  Letter::East,  Letter::EastOrExponent},    // E151 is East; 26E an entry's exponent but in a written angle
    {'e',  Letter::East,  Letter::EastOrExponent},
    {'W',  Letter::West,  Letter::West},
    {'w',  Letter::West,  Letter::West},
    {'D',  Letter::Text,  Letter::DegreesOrExponent}, // 40d26m: PROJ's degrees; 1D2 an entry's exponent but in a written angle
    {'d',  Letter::Text,  Letter::DegreesOrExponent},
    {'m',  Letter::Text,  Letter::Minutes},           // 26m: PROJ's minutes
};
// clang-format on

enum class ByteKind : uint8_t {
    Text,
    Digit,      // also the point: what a letter glued to a number follows
    Sign,       // + -: an exponent's sign, so the E or D before it is the entry's
    Blank,
    Separator,  // , ; : tab
    Control,    // below 20h
    Key,        // FEh
    Hash,
    Amp,        // a radix number: its letters are digits
    MarkLead,   // the first byte of a mark
    Letter,     // one of the table's letters
    OtherLetter,
};

struct ByteTables {
    std::array<ByteKind, 256> kind{};
    std::array<uint8_t, 256> letter_row{};  // for ByteKind::Letter: the row's index
};

constexpr ByteTables byte_tables = [] {
    ByteTables t{};
    for (int c = 0; c < 0x20; ++c) t.kind[static_cast<size_t>(c)] = ByteKind::Control;
    t.kind[0xFE] = ByteKind::Key;
    for (int c = '0'; c <= '9'; ++c) t.kind[static_cast<size_t>(c)] = ByteKind::Digit;
    t.kind['.'] = ByteKind::Digit;
    t.kind['+'] = t.kind['-'] = ByteKind::Sign;
    t.kind[' '] = ByteKind::Blank;
    for (int c : {',', ';', ':', '\t'}) t.kind[static_cast<size_t>(c)] = ByteKind::Separator;
    t.kind['#'] = ByteKind::Hash;
    t.kind['&'] = ByteKind::Amp;
    for (int c = 'A'; c <= 'Z'; ++c) t.kind[static_cast<size_t>(c)] = t.kind[static_cast<size_t>(c + 32)] = ByteKind::OtherLetter;
    for (size_t n = 0; n < std::size(letters); ++n) {
        auto c = static_cast<uint8_t>(letters[n].letter);
        t.kind[c] = ByteKind::Letter;
        t.letter_row[c] = static_cast<uint8_t>(n);
    }
    for (const MarkRow& mark : marks) t.kind[static_cast<uint8_t>(mark.bytes[0])] = ByteKind::MarkLead;
    return t;
}();

bool is_letter(ByteKind kind) { return kind == ByteKind::Letter || kind == ByteKind::OtherLetter; }
// Bytes that go on a number's text whatever comes before them.
bool plain_text(ByteKind kind) { return kind == ByteKind::Digit || kind == ByteKind::Sign || kind == ByteKind::Text; }

// The mark at text[i], or null.
const MarkRow* mark_at(const uint8_t* text, size_t i, size_t length) {
    for (const MarkRow& mark : marks) {
        if (i + mark.length <= length && std::memcmp(text + i, mark.bytes, mark.length) == 0) return &mark;
    }
    return nullptr;
}

// One entry of the first reading: a field or a hemisphere letter.
// Plain data, all zero for a field with nothing to it (Item{}); the lists
// of them are left unset until used.
struct Item {
    enum class Kind : uint8_t { Field, Letter };
    Kind kind;
    Hemisphere hemisphere;
    Rank mark;
    // A letter glued after the digits whose meaning the whole line decides:
    // the field's text goes on to soft_end when it is the entry's.
    Letter soft;
    bool glued_to_previous;  // the digits after a D between digits (1D2)
    bool after_mark;         // an empty field right after a mark or letter
    uint32_t begin, end, soft_end;
};

constexpr int most_items = 16;

// The first reading: the text once, left to right.
struct FirstReading {
    Item items[most_items];
    int count = 0;
    bool overflow = false;  // more items than a line of two angles can hold
    int open = -1;          // the field being read, or -1
    int last_field = -1;    // the field a mark after it belongs to
    int fields = 0;
    bool after_delimiter = false;  // a separator, mark or letter since the last field
    bool after_mark = false;       // ... and the last one was a mark or a letter
    bool radix = false;            // in a radix number, whose letters are digits
    bool written = false;          // a letter, a written mark, a letter mark
    uint8_t mark_kinds = 0;        // the ASCII marks and degree signs seen, a bit each
    size_t last_text_end = 0;      // after the last byte other than a blank
    size_t comment = 0;            // where '#' starts a comment, or the length
    AngleFault fault = AngleFault::None;
    size_t fault_at = 0;
    uint8_t fault_byte = 0;

    Item* add(Item::Kind kind, size_t at) {
        if (count == most_items) {
            overflow = true;
            return nullptr;
        }
        Item& item = items[count++];
        item = Item{};
        item.kind = kind;
        item.begin = item.end = item.soft_end = static_cast<uint32_t>(at);
        return &item;
    }
    void open_field(size_t at) {
        if (add(Item::Kind::Field, at) != nullptr) {
            open = count - 1;
            last_field = open;
        }
        ++fields;
        after_delimiter = after_mark = false;
    }
    void close_field(size_t at) {
        if (open < 0) return;
        items[open].end = static_cast<uint32_t>(at);
        open = -1;
        radix = false;
    }
    // A separator or a mark: it ends the field, or makes an empty one where
    // nothing stands since the line's start or the last separator.
    void delimiter(size_t at, bool mark) {
        if (open >= 0) {
            close_field(at);
        } else if (fields == 0 || after_delimiter) {
            bool empty_after_mark = after_mark;
            open_field(at);
            close_field(at);
            if (last_field >= 0 && last_field == count - 1) items[last_field].after_mark = empty_after_mark;
        }
        after_delimiter = true;
        after_mark = mark;
    }
    void note_fault(AngleFault kind, size_t at, uint8_t byte) {
        if (fault != AngleFault::None) return;
        fault = kind;
        fault_at = at;
        fault_byte = byte;
    }
};

// A letter's meaning at text[i] (the letter's row known).
Letter letter_meaning(const FirstReading& r, const uint8_t* text, size_t i, size_t length) {
    const LetterRow& row = letters[byte_tables.letter_row[text[i]]];
    bool after_digits = r.open >= 0 && i > 0 && byte_tables.kind[text[i - 1]] == ByteKind::Digit;
    Letter meaning = after_digits ? row.after_digits : row.alone;
    bool at_end = i + 1 == length;
    ByteKind next = at_end ? ByteKind::Blank : byte_tables.kind[text[i + 1]];
    // A letter before another letter is text, but a letter mark before a
    // hemisphere letter that ends the word (46sN).
    if (is_letter(next)) {
        if (meaning != Letter::Seconds && meaning != Letter::Minutes) return Letter::Text;
        Letter following = next == ByteKind::Letter ? letters[byte_tables.letter_row[text[i + 1]]].alone : Letter::Text;
        bool word_ends = i + 2 == length || !is_letter(byte_tables.kind[text[i + 2]]);
        if (following < Letter::North || following > Letter::West || !word_ends) return Letter::Text;
    }
    // E or D is the entry's exponent letter when anything but a field's
    // end follows it (1E5, 1E+5, 26E!), but for the digits after a D.
    if (meaning == Letter::EastOrExponent || meaning == Letter::DegreesOrExponent) {
        bool ends = at_end || next == ByteKind::Blank || next == ByteKind::Separator ||
                    (next == ByteKind::MarkLead && mark_at(text, i + 1, length) != nullptr);
        bool digits_after = next == ByteKind::Digit && text[i + 1] != '.';
        if (!ends && !(meaning == Letter::DegreesOrExponent && digits_after)) return Letter::Text;
    }
    // A letter glued to other text than digits is text too (12abc, xN).
    if (r.open >= 0 && !after_digits) return Letter::Text;
    return meaning;
}

void read_letter(FirstReading& r, const uint8_t* text, size_t i, size_t length) {
    Letter meaning = letter_meaning(r, text, i, length);
    switch (meaning) {
    case Letter::Text:
        if (r.open < 0) r.open_field(i);
        return;
    case Letter::North:
    case Letter::South:
    case Letter::East:
    case Letter::West: {
        r.close_field(i);
        r.written = true;
        constexpr Hemisphere of[] = {Hemisphere::North, Hemisphere::South, Hemisphere::East, Hemisphere::West};
        if (Item* item = r.add(Item::Kind::Letter, i))
            item->hemisphere = of[static_cast<int>(meaning) - static_cast<int>(Letter::North)];
        r.after_delimiter = r.after_mark = true;
        return;
    }
    case Letter::Minutes:
    case Letter::Seconds:
        r.written = true;
        r.delimiter(i, true);
        if (r.last_field >= 0) r.items[r.last_field].mark = meaning == Letter::Minutes ? Rank::Minutes : Rank::Seconds;
        return;
    case Letter::DegreesOrExponent:
    case Letter::EastOrExponent: {
        // The field ends here for now; the whole line decides.
        Item& field = r.items[r.open];
        r.close_field(i);
        field.soft = meaning;
        field.soft_end = static_cast<uint32_t>(i + 1);
        bool digits_after = i + 1 < length && byte_tables.kind[text[i + 1]] == ByteKind::Digit;
        if (meaning == Letter::DegreesOrExponent && digits_after) {
            r.open_field(i + 1);
            if (r.open >= 0) r.items[r.open].glued_to_previous = true;
        }
        return;
    }
    }
}

void read_mark(FirstReading& r, const MarkRow& mark, size_t i) {
    if (mark.kind == MarkKind::Written)
        r.written = true;
    else
        r.mark_kinds |= static_cast<uint8_t>(1u << static_cast<unsigned>(mark.kind));
    r.delimiter(i, true);
    if (r.last_field >= 0 && r.items[r.last_field].mark == Rank::None) r.items[r.last_field].mark = mark.rank;
}

void first_reading(FirstReading& r, const uint8_t* text, size_t length, AngleReadingRules rules) {
    r.comment = length;
    size_t i = 0;
    while (i < length) {
        uint8_t c = text[i];
        ByteKind kind = byte_tables.kind[c];
        switch (kind) {
        case ByteKind::Digit:
        case ByteKind::Sign:
        case ByteKind::Text:
            // The usual run of a number's bytes at once.
            if (r.open < 0) r.open_field(i);
            while (i + 1 < length && plain_text(byte_tables.kind[text[i + 1]])) ++i;
            break;
        text:
            if (r.open < 0) r.open_field(i);
            break;
        case ByteKind::Amp:
            if (r.open < 0) r.open_field(i);
            r.radix = true;
            break;
        case ByteKind::OtherLetter: goto text;
        case ByteKind::Letter:
            if (r.radix) goto text;
            read_letter(r, text, i, length);
            break;
        case ByteKind::Blank:
            r.close_field(i);
            while (++i < length && text[i] == ' ') {
            }
            continue;  // not text: last_text_end stays
        case ByteKind::Separator: r.delimiter(i, false); break;
        case ByteKind::Control:
            r.note_fault(AngleFault::ControlByte, i, c);
            goto text;
        case ByteKind::Key:
            r.note_fault(AngleFault::KeyByte, i, c);
            goto text;
        case ByteKind::Hash:
            // At the line's start or after a blank, a comment; else text
            // (glued to a number, the entry's suffix).
            if (r.open >= 0 || !rules.comments || (i > 0 && text[i - 1] != ' ')) goto text;
            r.comment = i;
            i = length;
            continue;
        case ByteKind::MarkLead:
            if (const MarkRow* mark = mark_at(text, i, length)) {
                read_mark(r, *mark, i);
                i += mark->length;
                r.last_text_end = i;
                continue;
            }
            goto text;
        }
        ++i;
        r.last_text_end = i;
    }
    r.close_field(std::min(r.comment, length));
}

// The second reading, of the items alone: what the line's letters and
// marks decide, then the angles.
class Settling {
public:
    Settling(const FirstReading& r, WrittenAngles& angles) : r_(r), angles_(angles) {}

    void settle() {
        written_ = r_.written || (r_.mark_kinds & (r_.mark_kinds - 1)) != 0;  // two kinds or more
        resolve();
        if (angles_.fault != AngleFault::None) return;
        if (written_)
            place_written();
        else
            place_in_order();
    }

private:
    const FirstReading& r_;
    WrittenAngles& angles_;
    bool written_ = false;
    Item items_[2 * most_items];  // each field may give a letter
    int count_ = 0;

    void fail(AngleFault fault, int field = 0) {
        if (angles_.fault != AngleFault::None) return;
        angles_.fault = fault;
        angles_.fault_field = field;
    }

    // The soft letters settled, empty fields after marks dropped from a
    // written angle.
    void resolve() {
        for (int n = 0; n < r_.count; ++n) {
            Item item = r_.items[n];
            if (item.kind == Item::Kind::Letter) {
                items_[count_++] = item;
                continue;
            }
            if (item.glued_to_previous && !written_ && count_ > 0) {
                Item& merged = items_[count_ - 1];
                merged.end = item.end;
                merged.mark = item.mark;
                merged.soft = item.soft;
                merged.soft_end = item.soft_end;
                item = merged;
                --count_;
            }
            if (item.after_mark && written_ && item.begin == item.end) continue;
            bool east = false;
            if (item.soft == Letter::DegreesOrExponent) {
                if (written_) item.mark = Rank::Degrees;
                else if (item.soft_end > item.end && !(n + 1 < r_.count && r_.items[n + 1].glued_to_previous))
                    item.end = item.soft_end;
            } else if (item.soft == Letter::EastOrExponent) {
                if (written_) east = true;
                else item.end = item.soft_end;
            }
            item.soft = Letter::Text;
            items_[count_++] = item;
            if (east) {
                Item letter{};
                letter.kind = Item::Kind::Letter;
                letter.hemisphere = Hemisphere::East;
                letter.begin = letter.end = item.end;
                items_[count_++] = letter;
            }
        }
        for (int n = 0; n < count_; ++n) {
            const Item& item = items_[n];
            if (item.kind != Item::Kind::Field) continue;
            if (angles_.field_count == WrittenAngles::most_fields) {
                fail(AngleFault::TooManyFields);
                return;
            }
            angles_.field[angles_.field_count++] = {item.begin, item.end};
            if (item.end - item.begin > longest_field_bytes) fail(AngleFault::FieldTooLong, angles_.field_count);
        }
    }

    // A line that is no written angle: one angle, its fields in order.
    void place_in_order() {
        if (angles_.field_count == 0) return;
        if (angles_.field_count > WrittenAngle::places) {
            fail(AngleFault::TooManyFields);
            return;
        }
        angles_.count = 1;
        WrittenAngle& angle = angles_.angle[0];
        angle.first_field = 1;
        for (int n = 0; n < angles_.field_count; ++n) angle.place[n] = angles_.field[n];
    }

    struct Building {
        bool fields = false, prefix = false, closed = false, minutes_or_seconds = false;
        int last_place = -1;
    };

    bool start_angle(Building& b, Hemisphere prefix) {
        if (angles_.count == WrittenAngles::most) {
            fail(AngleFault::TooManyAngles);
            return false;
        }
        angles_.angle[angles_.count++] = WrittenAngle{};
        b = Building{};
        if (prefix != Hemisphere::None) {
            angles_.angle[angles_.count - 1].hemisphere = prefix;
            b.prefix = true;
        }
        return true;
    }

    void place_written() {
        Building b;
        int field_number = 0;
        bool started = false;
        for (int n = 0; n < count_ && angles_.fault == AngleFault::None; ++n) {
            const Item& item = items_[n];
            if (!started || b.closed) {
                if (!start_angle(b, Hemisphere::None)) return;
                started = true;
            }
            WrittenAngle* angle = &angles_.angle[angles_.count - 1];
            if (item.kind == Item::Kind::Letter) {
                if (!b.fields) {
                    if (angle->hemisphere != Hemisphere::None) return fail(AngleFault::TwoLetters);
                    angle->hemisphere = item.hemisphere;
                    b.prefix = true;
                } else if (b.prefix) {
                    if (!start_angle(b, item.hemisphere)) return;
                } else {
                    angle->hemisphere = item.hemisphere;
                    b.closed = true;
                }
                continue;
            }
            ++field_number;
            // A degrees mark after minutes or seconds starts the next angle.
            if (item.mark == Rank::Degrees && b.minutes_or_seconds) {
                Hemisphere none = Hemisphere::None;
                if (!start_angle(b, none)) return;
                angle = &angles_.angle[angles_.count - 1];
            }
            int place = item.mark != Rank::None ? static_cast<int>(item.mark) - 1 : b.last_place + 1;
            if (place <= b.last_place) return fail(AngleFault::MarksOutOfOrder, field_number);
            if (place >= WrittenAngle::places) return fail(AngleFault::TooManyFields, field_number);
            if (!b.fields) angle->first_field = field_number;
            angle->place[place] = {item.begin, item.end};
            b.fields = true;
            b.last_place = place;
            b.minutes_or_seconds = b.minutes_or_seconds || item.mark == Rank::Minutes || item.mark == Rank::Seconds;
        }
        if (angles_.fault != AngleFault::None) return;
        check_letters();
    }

    void check_letters() {
        int lettered = 0;
        for (int n = 0; n < angles_.count; ++n) {
            const WrittenAngle& angle = angles_.angle[n];
            if (angle.first_field == 0) {
                // A letter with no field after it or before it.
                return fail(n > 0 ? AngleFault::TwoLetters : AngleFault::LetterWithoutAngle);
            }
            if (angle.hemisphere == Hemisphere::None) continue;
            ++lettered;
            // The sign is the letter's to give.
            const TextSpan& first = angles_.field[angle.first_field - 1];
            if (first.begin < first.end && (text_[first.begin] == '-' || text_[first.begin] == '+'))
                return fail(AngleFault::LetterAndSign, angle.first_field);
        }
        if (angles_.count == 2 && lettered == 1) fail(AngleFault::LetterOnOneOfTwo);
    }

public:
    const uint8_t* text_ = nullptr;
};

// The usual line: one to three numbers apart, of digits, points, signs
// and exponent letters between a digit and a digit or sign (1E5, 2.5e-3,
// where the full reading also takes the E as the entry's), separated by
// blanks, tabs, commas, semicolons and colons. Such a line is never a
// written angle and its fields are in order, so it is read here in one
// pass; any other byte, more than three fields or one too long for an
// entry leave it to the full reading.
enum class PlainKind : uint8_t { Other, Number, Blank, Separator, Exponent };

constexpr std::array<PlainKind, 256> plain_kinds = [] {
    std::array<PlainKind, 256> t{};
    for (int c = '0'; c <= '9'; ++c) t[static_cast<size_t>(c)] = PlainKind::Number;
    for (int c : {'.', '+', '-'}) t[static_cast<size_t>(c)] = PlainKind::Number;
    t[' '] = PlainKind::Blank;
    for (int c : {',', ';', ':', '\t'}) t[static_cast<size_t>(c)] = PlainKind::Separator;
    t['E'] = t['e'] = PlainKind::Exponent;
    return t;
}();

bool is_digit_or_point(uint8_t c) { return (c >= '0' && c <= '9') || c == '.'; }
bool starts_exponent(uint8_t c) { return (c >= '0' && c <= '9') || c == '+' || c == '-'; }

// A line of any length, a byte at a time.
bool read_long_plain_angle(const uint8_t* text, size_t length, PlainAngle& angle) {
    TextSpan* spans = angle.place;
    int fields = 0;
    bool open = false;
    bool after_separator = false;  // since the last field with text: an empty field at the next one
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = text[i];
        switch (plain_kinds[c]) {
        case PlainKind::Other: return false;
        case PlainKind::Exponent:
            if (!open || !is_digit_or_point(text[i - 1]) || i + 1 == length || !starts_exponent(text[i + 1]))
                return false;
            break;
        case PlainKind::Number:
            if (!open) {
                if (fields == WrittenAngle::places) return false;
                spans[fields++].begin = static_cast<uint32_t>(i);
                open = true;
                after_separator = false;
            }
            // The rest of the number's digits at once.
            while (i + 1 < length && plain_kinds[text[i + 1]] == PlainKind::Number) ++i;
            break;
        case PlainKind::Blank:
            if (open) {
                spans[fields - 1].end = static_cast<uint32_t>(i);
                open = false;
            }
            break;
        case PlainKind::Separator:
            if (open) {
                spans[fields - 1].end = static_cast<uint32_t>(i);
                open = false;
            } else if (fields == 0 || after_separator) {
                if (fields == WrittenAngle::places) return false;
                spans[fields++] = {static_cast<uint32_t>(i), static_cast<uint32_t>(i)};
            }
            after_separator = true;
            break;
        }
    }
    if (open) spans[fields - 1].end = static_cast<uint32_t>(length);
    for (int n = 0; n < fields; ++n) {
        if (spans[n].length() > longest_field_bytes) return false;
    }
    angle.fields = fields;
    return true;
}

// A short line (most are) is read as bit masks, bit i for text[i], with no
// branch on the bytes: each byte's kind in a mask of its own, then the
// fields from the masks, as the loop above finds them.
constexpr size_t short_line_most = 64;

struct ByteMasks {
    uint64_t number = 0;     // digits, points, signs and exponent letters
    uint64_t exponent = 0;   // E and e
    uint64_t separator = 0;  // , ; : tab
    uint64_t known = 0;      // those and blanks: any other byte is no plain line's
};

#if defined(__SSE2__)
// Up to 16 bytes of `text` in a register, zeros after them: loads of 8, 4
// or 1 byte that overlap, put together in registers (through memory, a
// load of 16 after smaller stores would wait for them).
__m128i load_few(const uint8_t* text, size_t count) {
    auto load8 = [](const uint8_t* at) {
        uint64_t v;
        std::memcpy(&v, at, 8);
        return v;
    };
    auto load4 = [](const uint8_t* at) {
        uint32_t v;
        std::memcpy(&v, at, 4);
        return uint64_t{v};
    };
    uint64_t low = 0, high = 0;
    if (count >= 8) {
        low = load8(text);
        if (count > 8) high = load8(text + count - 8) >> (8 * (16 - count));
    } else if (count >= 4) {
        low = load4(text) | load4(text + count - 4) << (8 * (count - 4));
    } else if (count > 0) {
        low = uint64_t{text[0]} | uint64_t{text[count / 2]} << (8 * (count / 2)) |
              uint64_t{text[count - 1]} << (8 * (count - 1));
    }
    return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

// The kinds of 16 bytes, each a compare, for the bits from `at`.
void add_masks(ByteMasks& m, __m128i v, size_t at) {
    auto is = [&v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    auto bits = [at](__m128i kind) { return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(kind))} << at; };
    __m128i from_zero = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(from_zero, _mm_set1_epi8(9)), from_zero);
    // E and e: the same byte once 20h is set.
    __m128i exponent = _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('e'));
    __m128i number = _mm_or_si128(_mm_or_si128(digit, exponent), _mm_or_si128(is('.'), _mm_or_si128(is('+'), is('-'))));
    __m128i separator = _mm_or_si128(_mm_or_si128(is(','), is(';')), _mm_or_si128(is(':'), is('\t')));
    m.number |= bits(number);
    m.exponent |= bits(exponent);
    m.separator |= bits(separator);
    m.known |= bits(_mm_or_si128(_mm_or_si128(number, separator), is(' ')));
}

// 16 bytes a step, the last step the line's last 16 again (its bits the
// same where the steps overlap); a line under 16 bytes in one step.
ByteMasks byte_masks(const uint8_t* text, size_t length) {
    ByteMasks m;
    for (size_t step = 0;; step += 16) {
        size_t at = length < 16 ? 0 : std::min(step, length - 16);
        add_masks(m, length < 16 ? load_few(text, length) : _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at)), at);
        if (step + 16 >= length) return m;
    }
}
#else
ByteMasks byte_masks(const uint8_t* text, size_t length) {
    ByteMasks m;
    for (size_t i = 0; i < length; ++i) {
        PlainKind kind = plain_kinds[text[i]];
        uint64_t bit = uint64_t{1} << i;
        m.number |= kind == PlainKind::Number || kind == PlainKind::Exponent ? bit : 0;
        m.exponent |= kind == PlainKind::Exponent ? bit : 0;
        m.separator |= kind == PlainKind::Separator ? bit : 0;
        m.known |= kind != PlainKind::Other ? bit : 0;
    }
    return m;
}
#endif

bool read_short_plain_angle(const uint8_t* text, size_t length, PlainAngle& angle) {
    ByteMasks m = byte_masks(text, length);
    uint64_t in_line = length == short_line_most ? ~uint64_t{0} : (uint64_t{1} << length) - 1;
    if ((in_line & ~m.known) != 0) return false;
    uint64_t number = m.number;
    // An exponent letter between a digit or point and a digit or sign, as
    // the loop takes it.
    for (uint64_t rest = m.exponent; rest != 0; rest &= rest - 1) {
        auto i = static_cast<size_t>(std::countr_zero(rest));
        if (i == 0 || !is_digit_or_point(text[i - 1]) || i + 1 == length || !starts_exponent(text[i + 1])) return false;
    }
    // A separator with no number since the one before (or the line's
    // start) makes an empty field.
    uint64_t empty = 0;
    uint64_t passed = 0;  // the bits up to the last separator
    for (uint64_t rest = m.separator; rest != 0; rest &= rest - 1) {
        uint64_t bit = rest & -rest;
        if ((number & (bit - 1) & ~passed) == 0) empty |= bit;
        passed = (bit << 1) - 1;
    }
    uint64_t starts = number & ~(number << 1);
    uint64_t fields = starts | empty;
    int count = 0;
    for (; fields != 0; fields &= fields - 1) {
        if (count == WrittenAngle::places) return false;
        auto begin = static_cast<unsigned>(std::countr_zero(fields));
        unsigned end = begin;
        if ((starts >> begin) & 1) end += static_cast<unsigned>(std::countr_one(number >> begin));
        angle.place[count++] = {begin, end};
    }
    angle.fields = count;
    return true;
}

}  // namespace

bool read_plain_angle(const uint8_t* text, size_t length, PlainAngle& angle) {
    if (length <= short_line_most) return read_short_plain_angle(text, length, angle);
    return read_long_plain_angle(text, length, angle);
}

void read_written_angles(const uint8_t* text, size_t length, AngleReadingRules rules, WrittenAngles& angles) {
    angles = WrittenAngles{};
    FirstReading reading;
    first_reading(reading, text, length, rules);
    angles.kept_from = length;
    if (reading.comment < length) {
        angles.kept_from = reading.last_text_end;
        if (reading.count == 0) {
            angles.comment_line = true;
            return;
        }
    }
    if (reading.fault != AngleFault::None) {
        angles.fault = reading.fault;
        angles.fault_byte = reading.fault_byte;
        return;
    }
    if (reading.overflow) {
        angles.fault = AngleFault::TooManyFields;
        return;
    }
    Settling settling(reading, angles);
    settling.text_ = text;
    settling.settle();
    if (angles.fault != AngleFault::None) angles.count = 0;
}

const char* angle_fault_text(AngleFault fault) {
    switch (fault) {
    case AngleFault::None: return "";
    case AngleFault::ControlByte: return "control character";
    case AngleFault::KeyByte: return "a byte the dialogue takes as a key, not as text";
    case AngleFault::FieldTooLong: return "longer than the 255 characters an entry holds";
    case AngleFault::TooManyFields: return "more than three fields for one angle";
    case AngleFault::TooManyAngles: return "more than two angles on a line";
    case AngleFault::TwoLetters: return "two hemisphere letters for one angle";
    case AngleFault::LetterAndSign: return "a hemisphere letter and a sign for one angle";
    case AngleFault::LetterWithoutAngle: return "a hemisphere letter without an angle";
    case AngleFault::LetterOnOneOfTwo: return "a hemisphere letter for one of two angles only";
    case AngleFault::MarksOutOfOrder: return "marks out of order";
    }
    return "";
}
