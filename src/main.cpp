// dmsconv: degrees, minutes and seconds to decimal degrees.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "batch/batch_filter.h"
#include "lifecycle/lifecycle.h"
#include "pc/pc.h"
#include "host/terminal/terminal_host.h"

namespace {

// What the command line asks for. An option that answers (help, version)
// ends the reading of the command line, as in the GNU tools; an option that
// only sets something lets the reading go on.
enum class Answer { none, help, version };

struct CommandLine {
    Answer answer = Answer::none;
    bool batch = false;  // the filter instead of the dialogue
    std::string_view operand;  // the first argument that is no option ("-" aside)
};

struct OptionRow {
    std::string_view long_name;  // after "--"
    char short_name;             // after "-"
    std::string_view help;       // its line in --help
    void (*apply)(CommandLine& line);
};

// clang-format off
// long name    short  --help line                      effect
constexpr std::array options = {
    OptionRow{"help",    'h', "show this help and exit",     [](CommandLine& line) { line.answer = Answer::help; }},
    OptionRow{"version", 'V', "show the version and exit",   [](CommandLine& line) { line.answer = Answer::version; }},
    OptionRow{"batch",   'b', "convert one angle a line, standard input to output", [](CommandLine& line) { line.batch = true; }},
};
// clang-format on

constexpr std::string_view usage_head =
    "Usage: dmsconv [OPTION]...\n"
    "\n"
    "Converts an angle typed as degrees, minutes and seconds into decimal\n"
    "degrees, with the screen, the keys and the digits of the MS-DOS program it\n"
    "re-creates: it asks for the degrees (Grados), the minutes (Minutos) and the\n"
    "seconds (Segundos), shows the result (Valor decimal) and waits for Enter.\n"
    "Each entry keeps its own sign: -12, 30 and 0 give -11.5.\n"
    "\n"
    "Options:\n";

constexpr std::string_view usage_tail =
    "\n"
    "Arguments that do not begin with '-' are ignored; with --batch, which\n"
    "reads standard input alone, they are refused.\n"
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
    "With --batch, a filter of one angle a line. Each line of standard input holds\n"
    "the degrees, minutes and seconds (missing ones are 0), separated by commas,\n"
    "tabs, semicolons, colons, blanks or the marks of a written angle (45,30,30\n"
    "45:30:30 45\302\26030'30\"), each read as an entry reads it. Each line gives one\n"
    "line of output: the decimal degrees with the digits the dialogue shows, or,\n"
    "for a line the dialogue would refuse, an empty line and \"dmsconv: line N:\"\n"
    "with the dialogue's message on standard error:\n"
    "  printf '45 30 30\\n-12,30,0\\n' | dmsconv --batch       (45.50834, -11.5)\n"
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

constexpr std::string_view version_text =
    "dmsconv " DMSCONV_VERSION "\n"
    "Copyright (C) 2026 the dmsconv developers\n"
    "License MIT: <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

std::string help_text() {
    std::string text(usage_head);
    for (const OptionRow& option : options) {
        std::string names = "  -" + std::string(1, option.short_name) + ", --" + std::string(option.long_name);
        names.resize(std::max<size_t>(names.size() + 2, 20), ' ');
        text += names + std::string(option.help) + "\n";
    }
    text += usage_tail;
    return text;
}

const OptionRow* short_option(char letter) {
    for (const OptionRow& option : options)
        if (option.short_name == letter) return &option;
    return nullptr;
}

// The option whose long name is NAME or, failing that, the only one whose
// long name begins with it; the names of all those that begin with it.
struct LongMatch {
    const OptionRow* option = nullptr;
    int count = 0;
    std::string names;
};

LongMatch long_option(std::string_view name) {
    LongMatch match;
    for (const OptionRow& option : options) {
        if (option.long_name == name) return {&option, 1, {}};
        if (name.empty() || !option.long_name.starts_with(name)) continue;
        match.option = &option;
        match.count += 1;
        match.names += " '--" + std::string(option.long_name) + "'";
    }
    return match;
}

// Reads the command line as getopt_long does for options without values:
// "-hV" is two options, "--vers" any unambiguous start of a long name, "--"
// ends the options; "-" alone, like every argument that does not begin with
// '-', is no option and is ignored. Returns the refusal's text, or "".
std::string read_command_line(int argc, char** argv, CommandLine& line) {
    for (int i = 1; i < argc && line.answer == Answer::none; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--") {
            if (i + 1 < argc && line.operand.empty()) line.operand = argv[i + 1];
            break;
        }
        if (argument.size() < 2 || argument[0] != '-') {
            if (argument != "-" && line.operand.empty()) line.operand = argument;
            continue;
        }
        if (argument[1] != '-') {
            for (size_t k = 1; k < argument.size() && line.answer == Answer::none; ++k) {
                const OptionRow* option = short_option(argument[k]);
                if (option == nullptr) return "invalid option -- '" + std::string(1, argument[k]) + "'";
                option->apply(line);
            }
            continue;
        }
        size_t name_end = std::min(argument.find('='), argument.size());
        LongMatch match = long_option(argument.substr(2, name_end - 2));
        if (match.count == 0) return "unrecognized option '" + std::string(argument) + "'";
        if (match.count > 1)
            return "option '" + std::string(argument) + "' is ambiguous; possibilities:" + match.names;
        if (name_end < argument.size())
            return "option '--" + std::string(match.option->long_name) + "' doesn't allow an argument";
        match.option->apply(line);
    }
    return "";
}

bool put(std::string_view text, std::FILE* stream) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine line;
    if (std::string refusal = read_command_line(argc, argv, line); !refusal.empty()) {
        put("dmsconv: " + refusal + "\nTry 'dmsconv --help' for more information.\n", stderr);
        return 2;
    }
    if (line.answer != Answer::none) {
        // Neither answer touches the terminal.
        if (put(line.answer == Answer::help ? help_text() : std::string(version_text), stdout)) return 0;
        std::fprintf(stderr, "dmsconv: standard output: %s\n", std::strerror(errno));
        return 1;
    }
    if (line.batch) {
        // The filter reads standard input alone: a file named after it would
        // be left unread while the filter waited on the terminal.
        if (!line.operand.empty()) {
            put("dmsconv: --batch reads standard input, not '" + std::string(line.operand) +
                    "'\nTry 'dmsconv --help' for more information.\n",
                stderr);
            return 2;
        }
        return run_batch_filter(0, 1, 2);
    }
    TerminalHost host;
    StandInPc pc(host.settings(), host);
    host.attach(pc);
    // The DOS exit ends the process through the host; an end that reaches
    // here (a batch job waiting for a key) ends the same way.
    host.end_process(run_process(pc, start_program), false);
}
