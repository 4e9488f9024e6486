// The command line, read as the GNU tools read theirs (getopt_long): short
// options grouped or with their values glued or apart, long options by any
// unambiguous start of their names with values after '=' or apart, "--"
// ending the options, operands anywhere. An option that answers (help,
// version) ends the reading.
#pragma once

#include <string>

#include "batch/batch_options.h"

enum class Answer { none, help, version };

struct CommandLine {
    Answer answer = Answer::none;
    bool batch = false;  // the filter instead of the dialogue
    BatchOptions batch_options;
    // The dialogue's operands, which it ignores.
    size_t ignored_operands = 0;
    // The options of a table, as given (checked together at the end).
    std::string first_table_option;  // "--csv", "-f", ...: the first given
    bool csv = false, tsv = false, delimiter = false, fields = false;
};

struct CommandLineReading {
    CommandLine line;
    std::string refusal;  // "": read; else the message after "dmsconv: " (status 2)
};

// `argv` as main gets it (argv[0] is the program; the array may be
// reordered, as getopt_long does).
CommandLineReading read_command_line(int argc, char** argv);

// The text of --help and of --version.
std::string help_text();
std::string version_text();
