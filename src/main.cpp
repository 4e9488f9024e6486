// dmsconv: degrees, minutes and seconds to decimal degrees.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "batch/batch_filter.h"
#include "lifecycle/lifecycle.h"
#include "pc/pc.h"
#include "host/terminal_host.h"

namespace {

constexpr const char* usage_text =
    "Usage: dmsconv [--batch | --help | --version]\n"
    "\n"
    "Converts an angle typed as degrees, minutes and seconds into decimal\n"
    "degrees, with the screen, the keys and the digits of the MS-DOS program it\n"
    "re-creates: it asks for the degrees (Grados), the minutes (Minutos) and the\n"
    "seconds (Segundos), shows the result (Valor decimal) and waits for Enter.\n"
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
    "-b, --batch: a filter, one angle a line. Each line of standard input holds\n"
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
    "could not be set back (a message on standard error says which); 255 after\n"
    "a fatal run-time error; 128+n when ended by signal n.\n";

// --help and --version answer at once, without the terminal; every other
// argument is ignored, as the program always ignored its command tail.
std::optional<int> answer_command_line(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        const char* text = nullptr;
        if (argument == "--help") text = usage_text;
        if (argument == "--version") text = "dmsconv " DMSCONV_VERSION "\n";
        if (text == nullptr) continue;
        if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "dmsconv: standard output: %s\n", std::strerror(errno));
            return 1;
        }
        return 0;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::optional<int> status = answer_command_line(argc, argv)) return *status;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--batch" || argument == "-b") return run_batch_filter(0, 1, 2);
    }
    TerminalHost host;
    StandInPc pc(host.settings(), host);
    host.attach(pc);
    // The DOS exit ends the process through the host; an end that reaches
    // here (a batch job waiting for a key) ends the same way.
    host.end_process(run_process(pc, start_program), false);
}
