// Generated rows through the batch filter's row conversion and, for each
// row, through the dialogue itself: the whole program run in-process on the
// scripted host with the row's fields as its three entries. The two must
// agree on every row: the same Single (bits) and the same digits, or the
// same refusal with the same message.
//
//   batch_differential [--engine=hardware|software] [--count=N] [--seed=S] [--jobs=J] [--show=N]
//
// The rows come in the text classes of the entry differential (plain and
// long digit strings, midpoints between Singles and between doubles, radix
// forms, exponent edges, suffixes, text the entry refuses) with the
// separators the filter takes, and missing fields. Rows that only the
// filter refuses (more than three fields, a control byte) are checked
// against its own rule. Three rows in ten are written angles: hemisphere
// letters before or after (S and W negate the dialogue's value), marks of
// every kind, two angles a line, comments kept, comment lines, a sign
// beside a letter (refused). J worker processes share the rows.
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "arithmetic/arithmetic.h"
#include "batch/angle_rows.h"
#include "batch/batch_filter.h"
#include "support/entry_texts.h"
#include "support/angle_outcomes.h"

namespace {

using angle_outcomes::batch_outcome;
using angle_outcomes::describe;
using angle_outcomes::dialogue_outcome;
using angle_outcomes::Outcome;

// --- the rows -------------------------------------------------------------------

struct Row {
    std::string text;
    std::vector<std::string> fields;  // as the dialogue gets them
    bool filter_only = false;          // refused by the filter's own rule
    // A written row: each angle's three places as the dialogue gets them,
    // whether S or W negates it, the comment kept after the values.
    bool written = false;
    std::vector<std::vector<std::string>> angles;
    std::vector<bool> negative;
    std::string kept;
    bool comment_line = false;
    bool letter_and_sign = false;  // refused: a sign where a letter gives it
};

class RowMaker {
public:
    explicit RowMaker(uint64_t seed) : random_(seed) {}

    Row next() {
        Row row;
        unsigned count = 1 + pick(3);
        if (pick(3) != 0) count = 3;
        for (unsigned n = 0; n < count; ++n) row.fields.push_back(field());
        // Empty fields only where a separator keeps their place.
        const char* separator = separators[pick(static_cast<unsigned>(std::size(separators)))];
        // Between blanks, or between two marks that would read as '', an
        // empty field has no place.
        bool no_empty = std::strcmp(separator, " ") == 0 || std::strcmp(separator, "'") == 0;
        for (size_t n = 0; n < row.fields.size(); ++n) {
            if (no_empty && row.fields[n].empty()) row.fields[n] = "0";
            if (n > 0) row.text += pick(8) == 0 ? std::string(" ") + separator + " " : separator;
            row.text += row.fields[n];
        }
        if (pick(20) == 0) row.text += " ";
        // A line of blanks alone is an empty line, not an angle.
        if (row.text.find_first_not_of(' ') == std::string::npos) row.text = row.fields[0] = "0";
        switch (pick(200)) {
        case 0:  // a fourth field
            if (count < 3) break;
            row.text += ",1";
            row.filter_only = true;
            break;
        case 1:  // a control byte
            row.text.insert(pick(static_cast<unsigned>(row.text.size() + 1)), 1, static_cast<char>(1 + pick(8)));
            row.filter_only = true;
            break;
        default: break;
        }
        return row;
    }

    // A row of written angles: hemisphere letters before or after, glued or
    // apart, in either case; marks of every kind (or separators and a
    // letter); one or two angles; a comment after them, or a comment line.
    Row next_written(bool comments = true) {
        Row row;
        row.written = true;
        if (comments && pick(40) == 0) {
            row.comment_line = true;
            row.text = std::string(pick(3), ' ') + "#" + comment_text();
            return row;
        }
        unsigned count = pick(3) == 0 ? 2 : 1;
        bool letters = count == 1 ? pick(4) != 0 : pick(5) != 0;  // a pair without letters: marks end the first
        bool before = pick(2) == 0;  // both angles' letters on the same side, so the first ends
        for (unsigned a = 0; a < count; ++a) {
            if (a > 0) row.text += one_of_texts({" ", "  ", ", ", ",", " ; "});
            row.text += written_angle(row, letters, before, count == 2 && !letters);
        }
        if (comments && pick(6) == 0) {
            row.kept = std::string(1 + pick(3), ' ') + "#" + comment_text();
            row.text += row.kept;
        }
        return row;
    }

    // A cell of text that holds no angle: commas, double quotes and line
    // ends among its bytes at times, so that it must be quoted.
    std::string text_cell() {
        std::string t;
        for (unsigned n = pick(12); n > 0; --n) t.push_back(pick(8) == 0 ? one_of(",\"\n; ") : static_cast<char>('a' + pick(26)));
        return t;
    }
    unsigned choose(unsigned n) { return pick(n); }

private:
    static constexpr const char* separators[] = {",", " ", ":", ";", "\t", "\xC2\xB0", "'", "\"", ", "};
    // clang-format off
    static constexpr const char* degree_marks[]  = {"\xC2\xB0", "\xC2\xBA", "\xCB\x9A", "d", "D"};
    static constexpr const char* minute_marks[]  = {"'", "\xE2\x80\xB2", "\xE2\x80\x99", "m"};
    static constexpr const char* second_marks[]  = {"\"", "''", "\xE2\x80\xB3", "\xE2\x80\x9D", "s"};
    // clang-format on

    std::string one_of_texts(std::initializer_list<const char*> texts) {
        return *(texts.begin() + pick(static_cast<unsigned>(texts.size())));
    }
    std::string comment_text() {
        std::string t;
        for (unsigned n = pick(20); n > 0; --n) t.push_back(static_cast<char>(' ' + pick(95)));
        return t;
    }
    // A field as a written angle may hold it, its value the same to an
    // entry: no empty field, E for D and a sign after a bare E (the letters
    // a written angle reads otherwise).
    std::string written_field() {
        std::string t = field();
        if (t.empty()) t = "0";
        for (char& c : t) {
            if (c == 'd') c = 'e';
            if (c == 'D') c = 'E';
        }
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i] != 'e' && t[i] != 'E') continue;
            bool exponent = i + 1 < t.size() && ((t[i + 1] >= '0' && t[i + 1] <= '9') || t[i + 1] == '+' || t[i + 1] == '-');
            if (!exponent) t.insert(i + 1, 1, '+');
        }
        if (t[0] == 'E' || t[0] == 'e') t.insert(0, 1, '+');  // an E from a D
        return t;
    }
    static bool digit_at_end(const std::string& f) {
        return !f.empty() && ((f.back() >= '0' && f.back() <= '9') || f.back() == '.') && f.find('&') == std::string::npos;
    }
    // One angle; `letter` false: none, `before`: where it goes.
    std::string written_angle(Row& row, bool letter, bool before, bool marked) {
        unsigned count = pick(3) != 0 ? 3 : 1 + pick(2);
        // Marks for every field, or separators (then a letter).
        bool marks = marked || !letter || pick(2) == 0;
        if (marked && count == 1) count = 2;  // a minutes mark ends it
        std::vector<std::string> places;
        for (unsigned n = 0; n < count; ++n) places.push_back(written_field());
        std::string body;
        for (unsigned n = 0; n < count; ++n) {
            const std::string& f = places[n];
            if (n > 0 && (!marks || pick(3) == 0)) body += marks ? " " : one_of_texts({" ", ",", ":", "  ", " , "});
            body += f;
            if (!marks) continue;
            const char* const* set = n == 0 ? degree_marks : n == 1 ? minute_marks : second_marks;
            size_t size = n == 0 ? std::size(degree_marks) : n == 1 ? std::size(minute_marks) : std::size(second_marks);
            std::string mark = set[pick(static_cast<unsigned>(size))];
            // A letter mark right after digits, before digits or the
            // angle's end; d and D where a letter makes the line written.
            bool next_digit = n + 1 == count || (places[n + 1][0] >= '0' && places[n + 1][0] <= '9');
            bool letter_mark = mark == "d" || mark == "D" || mark == "m" || mark == "s";
            if (letter_mark && (!digit_at_end(f) || !next_digit || ((mark == "d" || mark == "D") && !letter)))
                mark = n == 0 ? "\xC2\xB0" : n == 1 ? "'" : "\"";
            body += mark;
        }
        while (places.size() < 3) places.push_back("");
        row.angles.push_back(places);
        bool negative = false;
        std::string text = body;
        if (letter) {
            char l = "NSEWnsew"[pick(8)];
            negative = l == 'S' || l == 'W' || l == 's' || l == 'w';
            char first = body[0];
            bool starts_plain = (first >= '0' && first <= '9') || first == '.' || first == '+' || first == '-' || first == '&';
            char last = body.back();
            bool glued_after = (digit_at_end(body) && l != 's' && l != 'e' && l != 'E') || last == '"' || last == '\'';
            if (before)
                text = std::string(1, l) + (starts_plain && pick(2) == 0 ? "" : " ") + body;
            else
                text = body + (glued_after && pick(2) == 0 ? "" : " ") + std::string(1, l);
            if (places[0][0] == '+' || places[0][0] == '-') row.letter_and_sign = true;
        }
        row.negative.push_back(negative);
        return text;
    }

    std::mt19937_64 random_;
    unsigned pick(unsigned n) { return static_cast<unsigned>(random_() % n); }
    char one_of(const char* set) { return set[pick(static_cast<unsigned>(std::strlen(set)))]; }

    std::string field() {
        std::string t;
        switch (pick(16)) {
        case 0: t = junk(); break;
        case 1: t = radix(); break;
        case 2: t = boundary(); break;
        case 3:
        case 4:
        case 5: t = midpoint(); break;
        case 6: t = ""; break;
        case 7:
        case 8: t = std::to_string(pick(400)); break;
        default: t = decimal(); break;
        }
        if (t.size() > longest_field_bytes) t.resize(longest_field_bytes);
        // A leading E is East; with a sign before it the entry reads the
        // same empty number.
        if (!t.empty() && (t[0] == 'E' || t[0] == 'e')) t.insert(0, 1, '+');
        // A '#' after a blank starts a comment; after a 0 it is the
        // suffix of the same value.
        if (!t.empty() && t[0] == '#') t.insert(0, 1, '0');
        return t;
    }
    std::string digits(unsigned most) {
        std::string d;
        if (pick(4) == 0) d.append(pick(25), '0');
        unsigned n = pick(most + 1);
        for (unsigned i = 0; i < n; ++i) d.push_back(static_cast<char>('0' + pick(10)));
        return d;
    }
    std::string decimal() {
        std::string t;
        if (pick(3) == 0) t.push_back(one_of("+-"));
        t += digits(pick(5) == 0 ? 60 : 12);
        if (pick(2) == 0) t += "." + digits(pick(5) == 0 ? 60 : 10);
        if (pick(30) == 0) t.push_back('.');
        if (pick(2) == 0) {
            t.push_back(one_of("EeDd"));
            if (pick(2) == 0) t.push_back(one_of("+-"));
            t += pick(10) == 0 ? std::string(pick(8), '9') : digits(pick(8) == 0 ? 3 : 2);
        }
        return t + suffix();
    }
    std::string radix() {
        std::string t = radix_text(random_);  // first: the operands of + have no order
        return t + suffix();
    }
    std::string boundary() {
        static const char* const texts[] = {
            "3.4028235E38", "3.40282357E38", "3.4028235677973366E38", "-3.4028235E38", "1E32", "1E33", "-1E33",
            "1.7976931348623157E308", "1.7976931348623158E308", "1.401298E-45", "7.006492E-46", "7.006493E-46",
            "1.1754942E-38", "1.0000000596046448", "16777217", "&HFFFF", "&H8000", "&HFFFFFFFF", "-2147483648",
            "2147483648", "&37777777777", "&H-FFFFFFFF", "..", "1E-45", "1E-38", "1E-42", "1E40", "3.4E+38",
            "1E+4000", "1E-4000", "-0", "E5", "1E", "1E+"};
        return texts[pick(static_cast<unsigned>(std::size(texts)))] + suffix();
    }
    std::string midpoint() {
        std::string t = midpoint_text(random_);  // first: the operands of + have no order
        return t + suffix();
    }
    // Text the entry refuses, or takes: letters, signs, points, suffixes,
    // bytes above 7Fh (but FEh, which redirected input drops, and the
    // first bytes of marks). The hemisphere letters and '#' are the
    // written rows' own.
    std::string junk() {
        std::string t;
        unsigned n = 1 + pick(12);
        for (unsigned i = 0; i < n; ++i) {
            if (pick(16) == 0) {
                t.push_back(static_cast<char>(0x80 + pick(0x40)));
                continue;
            }
            t.push_back(one_of("0123456789.+-eEdD&HhOo!%$xX9"));
        }
        return t;
    }
    std::string suffix() {
        std::string t;
        if (pick(8) == 0) t.push_back(one_of("!#%&"));
        if (pick(40) == 0) t.push_back(one_of("x.%&-"));
        return t;
    }
};

std::string shown(const std::string& text) {
    std::string s;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F) {
            s.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            s += hex;
        }
    }
    return s;
}

struct Tally {
    uint64_t rows = 0, refused = 0, filter_only = 0, mismatches = 0;
    uint64_t written = 0, pairs = 0, comments = 0, csv_records = 0;
};

// A written row through the filter's conversion, as text: the values and
// the kept comment as the output line shows them, the line itself for a
// comment line, or "!" and the cause; bits after the digits.
std::string written_got(const std::string& text, EngineKind engine) {
    start_arithmetic_unit(engine);
    AngleFormulaRun formula;
    AngleRow row = convert_angle_row(reinterpret_cast<const uint8_t*>(text.data()), text.size(), AngleReadingRules{}, formula);
    switch (row.kind) {
    case AngleRow::Kind::Empty: return "(empty)";
    case AngleRow::Kind::Comment: return text;
    case AngleRow::Kind::Refused:
        return std::string("!") + (row.fault == AngleFault::None ? refusal_text(row.refusal) : angle_fault_text(row.fault));
    case AngleRow::Kind::Value: break;
    }
    std::string line, bits;
    for (int n = 0; n < row.count; ++n) {
        char digits[angle_text_room];
        if (n > 0) line += ' ';
        line.append(digits, decimal_degrees_text(row.value[n], digits));
        char b[16];
        std::snprintf(b, sizeof b, " %08X", row.value[n].bits);
        bits += b;
    }
    return line + text.substr(row.kept_from) + " |" + bits;
}

// What the dialogue gives for the row's angles, in the same form.
std::string written_want(const Row& row, EngineKind engine) {
    if (row.comment_line) return row.text;
    if (row.letter_and_sign) return "!a hemisphere letter and a sign for one angle";
    std::string line, bits;
    for (size_t n = 0; n < row.angles.size(); ++n) {
        Outcome o = dialogue_outcome(row.angles[n], engine);
        if (o.refused) return "!" + o.message;
        if (row.negative[n]) o = angle_outcomes::negated(o);
        if (n > 0) line += ' ';
        line += o.digits;
        char b[16];
        std::snprintf(b, sizeof b, " %08X", o.bits);
        bits += b;
    }
    return line + row.kept + " |" + bits;
}

// Rows first .. count in steps of `step`, from one sequence, so that any
// number of jobs checks the same rows.
// --- CSV tables ------------------------------------------------------------------

int memory_file(const std::string& bytes) {
    int fd = memfd_create("table", 0);
    if (fd < 0) return -1;
    if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return -1;
    lseek(fd, 0, SEEK_SET);
    return fd;
}

std::string file_bytes(int fd) {
    std::string bytes;
    lseek(fd, 0, SEEK_SET);
    char block[4096];
    for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) bytes.append(block, static_cast<size_t>(n));
    return bytes;
}

// A cell as CSV writes it: in double quotes, "" for one, when it must be
// or by chance.
std::string csv_cell(const std::string& text, bool quote) {
    quote = quote || text.find_first_of(",\"\n\r") != std::string::npos;
    if (!quote) return text;
    std::string cell = "\"";
    for (char c : text) cell += c == '"' ? std::string("\"\"") : std::string(1, c);
    return cell + "\"";
}

// The value a row gives in a cell: its digits (two values with a blank
// between), or nothing for a refusal or no angle.
std::string cell_value(const Row& row, EngineKind engine, bool& refused) {
    refused = false;
    if (row.written) {
        std::string want = written_want(row, engine);
        if (want[0] == '!') {
            refused = true;
            return "";
        }
        return want.substr(0, want.find(" |"));
    }
    if (row.filter_only) {
        refused = true;
        return "";
    }
    Outcome o = dialogue_outcome(row.fields, engine);
    refused = o.refused;
    return o.refused ? "" : o.digits;
}

// A table of records, two of whose five cells hold angles, through the
// filter whole (--csv -f, as the command line gives it): every other byte
// of each record as it was, each angle cell its value, one message for
// each refused cell. Gives the records checked; counts a table that
// differs as a mismatch. The layout has a sequence of its own, so that
// the rows stay those of any number of jobs.
uint64_t check_table(const std::vector<Row>& angles, uint64_t seed, EngineKind engine, uint64_t last_row,
                     uint64_t& mismatches) {
    static const char* const lists[] = {"lat,lon", "3,4", "3-4", "lon,3"};
    RowMaker layout(seed ^ (last_row * 0x9E3779B97F4A7C15));
    BatchOptions options;
    options.table = TableKind::Csv;
    options.fields = lists[layout.choose(4)];
    std::string end = layout.choose(2) == 0 ? "\r\n" : "\n";
    std::string input = "name,note,lat,lon,elev" + end, want = input;
    uint64_t refusals = 0;
    for (size_t n = 0; n + 1 < angles.size(); n += 2) {
        std::string name = csv_cell(layout.text_cell(), layout.choose(4) == 0);
        std::string note = csv_cell(layout.text_cell(), layout.choose(4) == 0);
        std::string elev = std::to_string(layout.choose(9000));
        std::string lat = csv_cell(angles[n].text, layout.choose(4) == 0);
        std::string lon = csv_cell(angles[n + 1].text, layout.choose(4) == 0);
        input += name + "," + note + "," + lat + "," + lon + "," + elev + end;
        bool refused = false;
        std::string lat_value = cell_value(angles[n], engine, refused);
        refusals += refused;
        std::string lon_value = cell_value(angles[n + 1], engine, refused);
        refusals += refused;
        want += name + "," + note + "," + lat_value + "," + lon_value + "," + elev + end;
    }
    int in = memory_file(input), out = memory_file(""), err = memory_file("");
    run_batch_filter(options, in, out, err);
    std::string got = file_bytes(out), messages = file_bytes(err);
    close(in);
    close(out);
    close(err);
    uint64_t lines = 0;
    for (char c : messages) lines += c == '\n';
    if (got == want && lines == refusals) return angles.size() / 2;
    // The first record that differs.
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    size_t from = want.rfind('\n', at);
    from = from == std::string::npos ? 0 : from + 1;
    if (mismatches++ < 10)
        std::fprintf(stderr, "MISMATCH table to row %" PRIu64 " (-f %s, %" PRIu64 " messages of %" PRIu64 "): got \"%s\", wanted \"%s\"\n",
                     last_row, options.fields.c_str(), lines, refusals, shown(got.substr(from, 160)).c_str(),
                     shown(want.substr(from, 160)).c_str());
    return angles.size() / 2;
}

Tally check_rows(EngineKind engine, uint64_t seed, uint64_t count, uint64_t first, uint64_t step, uint64_t show) {
    RowMaker maker(seed);
    Tally tally;
    std::vector<Row> table_rows;
    for (uint64_t n = 0; n < count; ++n) {
        // Of ten rows, six in the forms lines have always had, three written.
        // Of ten rows, one goes to a table (a cell of a CSV record).
        bool written = n % 10 >= 6 && n % 10 <= 8;
        bool in_table = n % 10 == 9;
        Row row = written || (in_table && n % 20 == 9) ? maker.next_written(!in_table) : maker.next();
        if (n % step != first) continue;
        ++tally.rows;
        if (in_table) {
            table_rows.push_back(row);
            if (table_rows.size() == 400) {
                tally.csv_records += check_table(table_rows, seed, engine, n, tally.mismatches);
                table_rows.clear();
            }
            continue;
        }
        if (written) {
            ++tally.written;
            tally.pairs += row.angles.size() == 2;
            tally.comments += row.comment_line || !row.kept.empty();
            std::string got = written_got(row.text, engine), want = written_want(row, engine);
            tally.refused += want[0] == '!';
            if (n < show) std::printf("\"%s\" -> %s\n", shown(row.text).c_str(), got.c_str());
            if (got != want && tally.mismatches++ < 10)
                std::fprintf(stderr, "MISMATCH row %" PRIu64 " \"%s\": batch %s, dialogue %s\n", n, shown(row.text).c_str(),
                             shown(got).c_str(), shown(want).c_str());
            continue;
        }
        Outcome got = batch_outcome(row.text, engine);
        Outcome want;
        if (row.filter_only) {
            want.refused = true;
            want.message = got.message;  // the filter's own cause
            ++tally.filter_only;
        } else {
            want = dialogue_outcome(row.fields, engine);
        }
        tally.refused += want.refused;
        if (n < show) std::printf("\"%s\" -> %s\n", shown(row.text).c_str(), describe(got).c_str());
        if (got != want && tally.mismatches++ < 10)
            std::fprintf(stderr, "MISMATCH row %" PRIu64 " \"%s\": batch %s, dialogue %s\n", n, shown(row.text).c_str(),
                         describe(got).c_str(), describe(want).c_str());
    }
    if (table_rows.size() >= 2) tally.csv_records += check_table(table_rows, seed, engine, count, tally.mismatches);
    return tally;
}

}  // namespace

int main(int argc, char** argv) {
    EngineKind engine = engine_available(EngineKind::Hardware) ? EngineKind::Hardware : EngineKind::Software;
    uint64_t count = 100000, seed = 1, jobs = 1, show = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--engine=software") == 0) engine = EngineKind::Software;
        else if (std::strcmp(argv[i], "--engine=hardware") == 0) engine = EngineKind::Hardware;
        else if (std::strncmp(argv[i], "--count=", 8) == 0) count = std::strtoull(argv[i] + 8, nullptr, 10);
        else if (std::strncmp(argv[i], "--seed=", 7) == 0) seed = std::strtoull(argv[i] + 7, nullptr, 10);
        else if (std::strncmp(argv[i], "--jobs=", 7) == 0) jobs = std::max<uint64_t>(1, std::strtoull(argv[i] + 7, nullptr, 10));
        else if (std::strncmp(argv[i], "--show=", 7) == 0) show = std::strtoull(argv[i] + 7, nullptr, 10);
        else {
            std::fprintf(stderr, "usage: %s [--engine=hardware|software] [--count=N] [--seed=S] [--jobs=J] [--show=N]\n",
                         argv[0]);
            return 2;
        }
    }
    if (!engine_available(engine)) return 2;
    // The filter run whole (the tables) chooses its engine as the program does.
    if (engine == EngineKind::Software) setenv("NO87", "1", 1);
    auto start = std::chrono::steady_clock::now();

    // Each job writes its tally to a pipe of its own.
    std::vector<std::pair<pid_t, int>> workers;
    for (uint64_t job = 0; job < jobs; ++job) {
        int ends[2];
        if (pipe(ends) != 0) return 2;
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid < 0) return 2;
        if (pid == 0) {
            close(ends[0]);
            Tally tally = check_rows(engine, seed, count, job, jobs, job == 0 ? show : 0);
            std::fflush(nullptr);
            ssize_t written = write(ends[1], &tally, sizeof tally);
            _exit(written == sizeof tally ? 0 : 3);
        }
        close(ends[1]);
        workers.emplace_back(pid, ends[0]);
    }
    Tally total;
    bool complete = true;
    for (auto [pid, from] : workers) {
        Tally tally;
        complete = complete && read(from, &tally, sizeof tally) == sizeof tally;
        close(from);
        int status = 0;
        waitpid(pid, &status, 0);
        complete = complete && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        total.rows += tally.rows;
        total.refused += tally.refused;
        total.filter_only += tally.filter_only;
        total.mismatches += tally.mismatches;
        total.written += tally.written;
        total.pairs += tally.pairs;
        total.comments += tally.comments;
        total.csv_records += tally.csv_records;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("engine %s, seed %" PRIu64 ", %" PRIu64 " jobs\n", engine == EngineKind::Hardware ? "hardware" : "software",
                seed, jobs);
    std::printf("rows checked: %" PRIu64 " (%" PRIu64 " refused, %" PRIu64 " of them by the filter's own rule)\n",
                total.rows, total.refused, total.filter_only);
    std::printf("of them written angles: %" PRIu64 " (%" PRIu64 " pairs, %" PRIu64 " with a comment); in CSV records: %" PRIu64
                " (two angle cells each, -f by name and by number)\n",
                total.written, total.pairs, total.comments, total.csv_records);
    std::printf("mismatches: %" PRIu64 "\ntime: %.1f s\n", total.mismatches, seconds);
    if (!complete) std::printf("a job did not finish\n");
    return complete && total.rows == count && total.mismatches == 0 ? 0 : 1;
}
