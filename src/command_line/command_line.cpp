/*
 * Turns argv into a CommandLine record or a refusal message, and writes the texts of --help and
 * --version. One table of option rows drives it: getopt_long's own tables are built from the rows,
 * row_of leads each result back to its row, and that row's function sets the record. The options
 * of a table are only recorded as they are met, then judged together once the options end, so
 * their order on the line does not matter. The first refusal ends the reading.
 */
#include "command_line/command_line.h"

#include "batch/table_records.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Whether an option takes a value; it decides getopt_long's has_arg, the colon in the short list
// and the "=NAME" in the help.
enum class Value { none, required };

// The most threads -j takes: far more than any machine's processors gain.
constexpr unsigned most_jobs = 1024;

// Stores the number only when the whole text passes; a refusal leaves the options as they were.
std::string read_jobs(CommandLine& line, const char* value) {
    std::string_view text = value;
    unsigned jobs = 0;
    // Four characters at most keep an accepted number within 9999, so it cannot overflow before
    // the comparison with most_jobs. "1024" passes, "1025" fails on its value, and "00001" fails
    // on its length.
    bool digits = !text.empty() && text.size() <= 4;
    for (char c : text) {
        // Once false, it stays false. The sum still runs over the remaining characters, but
        // unsigned arithmetic wraps without harm and the result is then dropped.
        digits = digits && c >= '0' && c <= '9';
        jobs = jobs * 10 + static_cast<unsigned>(c - '0');
    }
    if (!digits || jobs > most_jobs)
        return "invalid number of jobs: '" + std::string(text) + "' (0 to " + std::to_string(most_jobs) + ")";
    line.batch_options.jobs = jobs;
    return std::string();
}

// A row's index is also its long option's value in getopt_long, so a new option needs just a new
// row here: parsing, messages and help all follow the table.
struct OptionRow {
    // Must view a string literal: its data() goes to getopt_long as a C string, which needs the
    // ending zero.
    std::string_view long_name;  // after "--"
    char short_name;             // after "-"; 0 for none
    Value value;
    std::string_view value_name;  // its placeholder in --help
    std::string_view help;        // its line in --help
    // What it sets; gives a refusal's message, or "".
    std::string (*apply)(CommandLine& line, const char* value);
};

// Declared ahead because the table below holds their addresses.
std::string set_csv(CommandLine& line, const char*);
std::string set_tsv(CommandLine& line, const char*);
std::string set_delimiter(CommandLine& line, const char* value);
std::string set_fields(CommandLine& line, const char* value);
std::string set_no_header(CommandLine& line, const char*);

// clang-format off
// long name      short  value            in --help  --help line                                                 effect
constexpr std::array options = {
    OptionRow{"help",      'h', Value::none,     "",     "show this help and exit",                                  [](CommandLine& line, const char*) { line.answer = Answer::help; return std::string(); }},
    OptionRow{"version",   'V', Value::none,     "",     "show the version and exit",                                [](CommandLine& line, const char*) { line.answer = Answer::version; return std::string(); }},
    OptionRow{"batch",     'b', Value::none,     "",     "convert the angles of the FILEs (or standard input), a line each", [](CommandLine& line, const char*) { line.batch = true; return std::string(); }},
    OptionRow{"csv",       0,   Value::none,     "",     "with --batch: read CSV (RFC 4180), converting the cells -f chooses", &set_csv},
    OptionRow{"tsv",       0,   Value::none,     "",     "with --batch: read cells separated by tabs",                &set_tsv},
    OptionRow{"delimiter", 'd', Value::required, "C",    "with --batch: cells separated by C (with --csv: CSV with C)", &set_delimiter},
    OptionRow{"fields",    'f', Value::required, "LIST", "the cells that hold angles: numbers from 1, ranges, header names", &set_fields},
    OptionRow{"no-header", 0,   Value::none,     "",     "the first record is no header: convert it too",           &set_no_header},
    OptionRow{"jobs",      'j', Value::required, "N",    "with --batch, convert on N threads (0: one a processor)",  [](CommandLine& line, const char* value) { return read_jobs(line, value); }},
    OptionRow{"progress",  0,   Value::none,     "",     "with --batch, show the progress line on a terminal's standard error", [](CommandLine& line, const char*) { line.batch_options.progress = BatchOptions::Progress::shown; return std::string(); }},
    OptionRow{"quiet",     'q', Value::none,     "",     "with --batch, never show the progress line",               [](CommandLine& line, const char*) { line.batch_options.progress = BatchOptions::Progress::hidden; return std::string(); }},
};
// clang-format on

void note_table_option(CommandLine& line, const char* name) {
    // Later options leave the first name in place, so with "-f 1 --csv" and no --batch the refusal
    // names '-f'.
    if (line.first_table_option.empty()) line.first_table_option = name;
}

std::string set_csv(CommandLine& line, const char*) {
    note_table_option(line, "--csv");
    line.csv = true;
    // Replaces Delimited but leaves the delimiter alone, so "-d ; --csv" and "--csv -d ;" both end
    // as CSV with ';'.
    line.batch_options.table = TableKind::Csv;
    return "";
}

std::string set_tsv(CommandLine& line, const char*) {
    note_table_option(line, "--tsv");
    line.tsv = true;
    line.batch_options.delimiter = '\t';
    // Only the plain line mode changes here; a Csv already set stays, and check_table refuses the
    // pair.
    if (line.batch_options.table == TableKind::Lines) line.batch_options.table = TableKind::Delimited;
    return "";
}

std::string set_delimiter(CommandLine& line, const char* value) {
    note_table_option(line, "-d");
    std::string_view text = value;
    // The size is tested first, so text[0] is read only when there is one byte. A character of
    // several bytes in UTF-8 is refused, and so are an empty value and a backslash followed by t.
    if (text.size() != 1 || text[0] == '"' || text[0] == '\n' || text[0] == '\r')
        return "the delimiter must be one byte, not a double quote or a line end: '" + std::string(text.substr(0, 20)) + "'";
    line.delimiter = true;
    line.batch_options.delimiter = text[0];
    if (line.batch_options.table == TableKind::Lines) line.batch_options.table = TableKind::Delimited;
    return "";
}

std::string set_fields(CommandLine& line, const char* value) {
    note_table_option(line, "-f");
    // Parsed here only to refuse a bad list at once; the list is dropped and the text is what the
    // batch options keep. With -f given twice, the last one holds.
    FieldList list;
    if (std::string refusal = parse_field_list(value, list); !refusal.empty()) return refusal;
    line.fields = true;
    line.batch_options.fields = value;
    return "";
}

std::string set_no_header(CommandLine& line, const char*) {
    note_table_option(line, "--no-header");
    line.batch_options.header = false;
    return "";
}

// The options of a table, taken together: "" or the refusal.
std::string check_table(const CommandLine& line) {
    // Without any option of a table there is nothing to check; past this line the name used in the
    // messages is never empty.
    if (line.first_table_option.empty()) return "";
    if (!line.batch) return "option '" + line.first_table_option + "' goes with --batch";
    if (line.csv && line.tsv) return "--csv and --tsv are two forms of table: give one";
    if (line.tsv && line.delimiter) return "--tsv already sets the delimiter (a tab): give -d or --tsv";
    // False when only -f or --no-header was given: "--batch -f 2" is refused here, as nothing says
    // how the cells are separated.
    bool table = line.csv || line.tsv || line.delimiter;
    if (!table) return "option '" + line.first_table_option + "' goes with --csv, --tsv or -d";
    if (!line.fields) return "a table needs -f LIST: the cells that hold angles";
    return "";
}

// Long options are told apart from short ones by their value: 256 and up.
constexpr int first_long_value = 256;

// getopt_long's tables, from the one above. The short list starts with ':'
// so that a missing value is told from an unknown option.
struct GetoptTables {
    std::string short_list = ":";
    std::array<option, options.size() + 1> long_list{};
    GetoptTables() {
        for (size_t n = 0; n < options.size(); ++n) {
            const OptionRow& row = options[n];
            int has_arg = row.value == Value::required ? required_argument : no_argument;
            // With a null flag pointer getopt_long returns the last member, here 256 plus the
            // row's index: 256 for help, 264 for jobs.
            long_list[n] = {row.long_name.data(), has_arg, nullptr, first_long_value + static_cast<int>(n)};
            if (row.short_name == 0) continue;
            // The rows give ":hVbd:f:j:q"; a colon after a letter tells getopt_long that it takes
            // a value.
            short_list += row.short_name;
            if (row.value == Value::required) short_list += ':';
        }
        // getopt_long finds the end of the list by an entry of zeros, which is why the array has
        // one place more than the table.
        long_list[options.size()] = {nullptr, 0, nullptr, 0};
    }
};

// Takes either form of an option to the same row: 'j' is matched by its letter, 264 by its index
// 8. Null means that the table has no such option.
const OptionRow* row_of(int value) {
    if (value >= first_long_value) {
        size_t n = static_cast<size_t>(value - first_long_value);
        return n < options.size() ? &options[n] : nullptr;
    }
    for (const OptionRow& row : options)
        if (row.short_name != 0 && row.short_name == value) return &row;
    return nullptr;
}

// An unknown long option's message: unrecognized, or the start of more
// than one name.
std::string unknown_long_option(std::string_view argument) {
    // Drops the leading "--" and any "=value": in "--de=x" the '=' is at 4, leaving 2 characters,
    // "de". Without '=' find gives npos, and the minimum takes the text's end.
    std::string_view name = argument.substr(2, std::min(argument.find('='), argument.size()) - 2);
    std::string names;
    int count = 0;
    for (const OptionRow& row : options) {
        // Every name starts with an empty text, so without this test "--=x" would list all the
        // options as possibilities.
        if (name.empty() || !row.long_name.starts_with(name)) continue;
        ++count;
        names += " '--" + std::string(row.long_name) + "'";
    }
    if (count > 1) return "option '" + std::string(argument) + "' is ambiguous; possibilities:" + names;
    return "unrecognized option '" + std::string(argument) + "'";
}

// The message for getopt_long's '?' or ':'.
std::string refusal_of(int result, char** argv) {
    // optopt is 0 for an unknown long option, the letter for a short one, and the value from
    // long_list for a known long option used wrongly. From 256 up it therefore has a row, which
    // the long-form messages rely on.
    const OptionRow* row = optopt != 0 ? row_of(optopt) : nullptr;
    bool long_form = optopt >= first_long_value;
    if (result == ':') {
        if (long_form) return "option '--" + std::string(row->long_name) + "' requires an argument";
        return "option requires an argument -- '" + std::string(1, static_cast<char>(optopt)) + "'";
    }
    // getopt_long has already stepped past the refused argument, so it stands just before optind.
    if (optopt == 0) return unknown_long_option(argv[optind - 1]);
    if (long_form) return "option '--" + std::string(row->long_name) + "' doesn't allow an argument";
    return "invalid option -- '" + std::string(1, static_cast<char>(optopt)) + "'";
}

}  // namespace

CommandLineReading read_command_line(int argc, char** argv) {
    // Built at the first call and kept, since the tables do not depend on the arguments.
    static const GetoptTables tables;
    CommandLineReading reading;
    CommandLine& line = reading.line;
    // In the GNU getopt, 0 rather than 1 also resets the scan's inner state, such as a place
    // within grouped letters.
    optind = 0;  // a fresh reading, whatever came before
    opterr = 0;  // the messages are ours
    // Stops as soon as an option answers: "--help --bogus" shows the help, while "--bogus --help"
    // is refused.
    while (line.answer == Answer::none) {
        int result = getopt_long(argc, argv, tables.short_list.c_str(), tables.long_list.data(), nullptr);
        if (result == -1) break;
        if (result == '?' || result == ':') {
            reading.refusal = refusal_of(result, argv);
            return reading;
        }
        // The '?' and ':' results are gone by now, so the value comes from the tables and has a
        // row. optarg is null for an option without a value, and those functions do not read it.
        if (std::string refusal = row_of(result)->apply(line, optarg); !refusal.empty()) {
            reading.refusal = refusal;
            return reading;
        }
    }
    // Comes before the table's check, so "--csv --version" answers although --batch is not there.
    if (line.answer != Answer::none) return reading;
    if (std::string refusal = check_table(line); !refusal.empty()) {
        reading.refusal = refusal;
        return reading;
    }
    // getopt_long has moved the operands behind the options, and the loop runs after all of them
    // are read; a FILE given before --batch is thus still taken as a file.
    for (int n = optind; n < argc; ++n) {
        if (line.batch)
            line.batch_options.files.emplace_back(argv[n]);
        else
            ++line.ignored_operands;
    }
    return reading;
}

std::string help_text() {
    std::string text =
        "Usage: dmsconv [OPTION]...\n"
        "  or:  dmsconv --batch [OPTION]... [FILE]...\n"
        "\n"
        "Converts an angle typed as degrees, minutes and seconds into decimal\n"
        "degrees, with the screen, the keys and the digits of the MS-DOS program it\n"
        "re-creates: it asks for the degrees (Grados), the minutes (Minutos) and the\n"
        "seconds (Segundos), shows the result (Valor decimal) and waits for Enter.\n"
        "Each entry keeps its own sign: -12, 30 and 0 give -11.5.\n"
        "\n"
        "Options:\n";
    for (const OptionRow& row : options) {
        // An option with no letter gets six blanks, the width of "  -j, ", to keep the long names
        // in one column.
        std::string names = row.short_name != 0 ? std::string("  -") + row.short_name + ", " : std::string("      ");
        names += "--" + std::string(row.long_name);
        if (row.value == Value::required) names += "=" + std::string(row.value_name);
        // The help starts at column 24, or two blanks after a longer name: "  -j, --jobs=N" has 14
        // characters and is filled up to 24.
        names.resize(std::max<size_t>(names.size() + 2, 24), ' ');
        text += names + std::string(row.help) + "\n";
    }
    // The octal escapes are the two UTF-8 bytes of the degree sign. An octal escape ends after
    // three digits, so the 26 that follows stays text.
    text +=
        "\n"
        "Without --batch, arguments that are no options are ignored.\n"
        "\n"
        "Keys: Enter ends an entry; Backspace, Del, Left, Right, Home, End,\n"
        "Ctrl-Left and Ctrl-Right edit it; Ins switches between overwrite and\n"
        "insert; Tab adds blanks; Esc erases the entry; Ctrl-T shows the\n"
        "function-key line; Ctrl-C or Ctrl-Break stops the program.\n"
        "\n"
        "Batch use: standard input and output may be pipes or files. Each input\n"
        "line answers one prompt; the output has DOS line ends (CR LF):\n"
        "  printf '45\\n30\\n30\\n\\n' | dmsconv > result.txt\n"
        "With neither of them a terminal, the terminal is not touched.\n"
        "\n"
        "With --batch, a filter of angles. It reads the FILEs in order (\"-\" or none:\n"
        "standard input). A line holds an angle's degrees, minutes and seconds\n"
        "(missing ones are 0), each read as an entry reads it, separated by blanks,\n"
        "commas, tabs, semicolons, colons or written marks, with a hemisphere letter\n"
        "before or after it (S and W negate); two angles may share a line:\n"
        "  45 30 30   -12,30,0   40\302\26026'46\"N   40d26m46sN   N40 26 46 W79 58 56\n"
        "A '#' at a line's start, or after a blank, starts a comment, kept. Each line\n"
        "gives one line of output with the digits the dialogue shows (two values\n"
        "separated by a blank); a refused line gives an empty line and\n"
        "\"dmsconv: FILE:LINE: field N ('text'): message\" on standard error:\n"
        "  printf '45 30 30\\n33 52 04 S\\n' | dmsconv --batch       (45.50834, -33.86778)\n"
        "With --csv, --tsv or -d, the cells -f names (numbers, ranges, header names)\n"
        "hold one angle each and are replaced by their values, every other byte kept:\n"
        "  dmsconv --batch --csv -f lat,lon sites.csv\n"
        "Exit status 1 when a line was refused or a stream failed, else 0.\n"
        "\n"
        "Environment: NO87, when set, makes the arithmetic run in software instead\n"
        "of on the x87 unit, with the same results; a non-empty value is shown\n"
        "first.\n"
        "\n"
        "Exit status: 0 after the end, a run-time error report, Break or a start-up\n"
        "error; 1 when output was lost, the keyboard failed or the terminal's modes\n"
        "could not be set back (a message on standard error says which); 2 for an\n"
        "unrecognised option; 255 after a fatal run-time error; 128+n when ended by\n"
        "signal n.\n"
        "\n"
        "The whole manual: man dmsconv\n";
    return text;
}

std::string version_text() {
    // DMSCONV_VERSION has to be a macro giving a string literal, as it is joined to the literals
    // around it at compile time.
    return "dmsconv " DMSCONV_VERSION
           "\n"
           "Copyright (C) 2026 the dmsconv developers\n"
           "License MIT: <https://opensource.org/licenses/MIT>\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}
