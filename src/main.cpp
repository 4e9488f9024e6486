// dmsconv: degrees, minutes and seconds to decimal degrees.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "batch/batch_filter.h"
#include "command_line/command_line.h"
#include "host/terminal/terminal_host.h"
#include "lifecycle/lifecycle.h"
#include "pc/pc.h"

namespace {

bool put(const std::string& text, std::FILE* stream) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLineReading reading = read_command_line(argc, argv);
    const CommandLine& line = reading.line;
    if (!reading.refusal.empty()) {
        put("dmsconv: " + reading.refusal + "\nTry 'dmsconv --help' for more information.\n", stderr);
        return 2;
    }
    if (line.answer != Answer::none) {
        // Neither answer touches the terminal.
        if (put(line.answer == Answer::help ? help_text() : version_text(), stdout)) return 0;
        std::fprintf(stderr, "dmsconv: standard output: %s\n", std::strerror(errno));
        return 1;
    }
    if (line.batch) return run_batch_filter(line.batch_options, 0, 1, 2);
    TerminalHost host;
    StandInPc pc(host.settings(), host);
    host.attach(pc);
    // The DOS exit ends the process through the host; an end that reaches
    // here (a batch job waiting for a key) ends the same way.
    host.end_process(run_process(pc, start_program), false);
}
