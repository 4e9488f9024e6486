/*
 * Checks how an argument list is read into an answer, a dialogue, a batch or a refusal, and what
 * the help and version texts must hold. A table pairs lines of arguments with the reading
 * expected; each line is split into an argv, read by read_command_line and written back as one
 * short string, so a single comparison covers the mode, the table settings and the files in their
 * order.
 */
#include "command_line/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The reading of "dmsconv ARGUMENTS" as one line of text: the answer or
// the mode, the files of --batch in order; or "!" and the refusal.
std::string reading_of(const std::string& arguments) {
    std::vector<std::string> words = {"dmsconv"};
    std::istringstream split(arguments);
    // Words are parted at blanks alone, with no shell quoting, so no argument here can hold a
    // blank. The stream never yields an empty word, hence the mark '' for an empty argument.
    for (std::string word; split >> word;) words.push_back(word == "''" ? "" : word);
    std::vector<char*> argv;
    // The pointers are taken only once words is full: a later push_back could move the strings and
    // leave argv dangling.
    for (std::string& word : words) argv.push_back(word.data());
    // argv ends with a null pointer that the count leaves out, as for main: "-b -" gives a count
    // of 3 and 4 pointers.
    argv.push_back(nullptr);
    CommandLineReading reading = read_command_line(static_cast<int>(words.size()), argv.data());
    // The refusal comes first, so a refused line shows nothing of what was read before the fault.
    if (!reading.refusal.empty()) return "!" + reading.refusal;
    const CommandLine& line = reading.line;
    if (line.answer == Answer::help) return "help";
    if (line.answer == Answer::version) return "version";
    if (!line.batch) return "dialogue";
    const BatchOptions& options = line.batch_options;
    std::string text = "batch";
    if (options.table == TableKind::Csv) text += " csv";
    if (options.table == TableKind::Delimited) text += " delimited";
    // Both kinds of table show their delimiter and fields: "-bf3 --csv -d ;" becomes "batch", then
    // " csv", then " ';' 3". A tab appears as the raw byte between the quotes.
    if (options.table != TableKind::Lines) text += " '" + std::string(1, options.delimiter) + "' " + options.fields;
    if (!options.header) text += " no-header";
    // The brackets keep an empty file name visible, as "[]", and apart from having no files at
    // all.
    for (const std::string& file : options.files) text += " [" + file + "]";
    return text;
}

struct ArgumentCase {
    const char* arguments;
    const char* reading;
};

// The rows also fix which outcome wins when several are possible. Reading goes from left to right:
// "-h --bogus" has its answer before the bad option is met, while "--bogus --help" is refused at
// the first word. Likewise "-hx" is help but "-xh" is a refusal. A shortened long name is reported
// in full, so "--b=1" complains of '--batch'.
TEST(CommandLine, ArgumentsAsGetoptLongReadsThem) {
    // clang-format off
    const ArgumentCase cases[] = {
        {"",                    "dialogue"},
        {"-h",                  "help"},
        {"--help",              "help"},
        {"--he",                "help"},           // any unambiguous start of a long name
        {"-V",                  "version"},
        {"--vers",              "version"},
        {"-hV",                 "help"},           // grouped; the first answer ends the reading
        {"-Vh",                 "version"},
        {"-h --bogus",          "help"},
        {"file -V",             "version"},        // operands anywhere
        {"-hx",                 "help"},
        {"--bogus",             "!unrecognized option '--bogus'"},
        {"--bogus --help",      "!unrecognized option '--bogus'"},
        {"---",                 "!unrecognized option '---'"},
        {"--=",                 "!unrecognized option '--='"},
        {"-x",                  "!invalid option -- 'x'"},
        {"-xh",                 "!invalid option -- 'x'"},
        {"-12",                 "!invalid option -- '1'"},
        {"--help=yes",          "!option '--help' doesn't allow an argument"},
        {"--b=1",               "!option '--batch' doesn't allow an argument"},
        {"-",                   "dialogue"},       // the dialogue ignores operands
        {"-- --bogus -h",       "dialogue"},
        {"file other 45",       "dialogue"},
        {"-b",                  "batch"},
        {"--batch -",           "batch [-]"},
        {"-b -- -",             "batch [-]"},      // "--" ends the options, "-" stays an operand
        {"-b -- -h",            "batch [-h]"},
        {"a.txt -b - b.txt",    "batch [a.txt] [-] [b.txt]"},
        {"-b ''",               "batch []"},
        {"-b --csv -f lat,lon x.csv",        "batch csv ',' lat,lon [x.csv]"},
        {"-b --csv --fields=3,4",            "batch csv ',' 3,4"},
        {"-b --fi 2-",                       "!option '-f' goes with --csv, --tsv or -d"},  // --fi is --fields
        {"-bf3 --csv -d ;",                  "batch csv ';' 3"},   // a value glued, a value apart
        {"-b --tsv -f 1 --no-header",        "batch delimited '\t' 1 no-header"},
        {"-b -d: -f2",                       "batch delimited ':' 2"},
        {"-b -f",                            "!option requires an argument -- 'f'"},
        {"-b --csv --fields",                "!option '--fields' requires an argument"},
        {"-b --csv -f 0",                    "!fields are numbered from 1: '0'"},
        {"-b --csv -f 3-2",                  "!a decreasing range: '3-2'"},
        {"-b --csv -f 1,,2",                 "!an empty field in the list '1,,2'"},
        {"-b --csv -d ab -f 1",              "!the delimiter must be one byte, not a double quote or a line end: 'ab'"},
        {"-b --csv",                         "!a table needs -f LIST: the cells that hold angles"},
        {"--csv -f 1",                       "!option '--csv' goes with --batch"},
        {"-b --csv --tsv -f 1",              "!--csv and --tsv are two forms of table: give one"},
        {"-b --tsv -d , -f 1",               "!--tsv already sets the delimiter (a tab): give -d or --tsv"},
        {"-b --no-header",                   "!option '--no-header' goes with --csv, --tsv or -d"},
        {"--n",                              "!option '--no-header' goes with --batch"},  // the option's own name
    };
    // clang-format on
    for (const ArgumentCase& c : cases) EXPECT_EQ(reading_of(c.arguments), c.reading) << "dmsconv " << c.arguments;
}

TEST(CommandLine, HelpListsEveryOptionOnALineOfItsOwn) {
    std::string help = help_text();
    // The line break and indent before each name prove that it starts a line, and the blank after
    // it that the name ends there.
    for (const char* line : {"\n  -h, --help ", "\n  -V, --version ", "\n  -b, --batch ", "\n      --csv ",
                             "\n  -d, --delimiter=C ", "\n  -f, --fields=LIST "})
        EXPECT_NE(help.find(line), std::string::npos) << line;
    // Nothing may follow the pointer to the manual, not even an empty line.
    EXPECT_TRUE(help.ends_with("The whole manual: man dmsconv\n"));
    // DMSCONV_VERSION is joined to its neighbours as adjacent literals, so it has to be a string
    // literal. The line break after it keeps the first line to the name and version.
    EXPECT_TRUE(version_text().starts_with("dmsconv " DMSCONV_VERSION "\n"));
}

}  // namespace
