// dmsconv: degrees, minutes and seconds to decimal degrees.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "batch/batch_filter.h"
#include "command_line/command_line.h"
#include "host/process/stack_limit.h"
#include "host/terminal/terminal_host.h"
#include "lifecycle/lifecycle.h"
#include "pc/pc.h"

namespace {

bool put(const std::string& text, std::FILE* stream) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
}

// The stack is too small for the run: said in a few hundred bytes of
// stack (stdio's unbuffered writes take 8 KiB of it).
void refuse_stack(size_t limit_bytes) {
    char message[160];
    char* end = message + sizeof message;
    char* at = message;
    // Bounded by what is left, which gcc's -O2 without link-time optimisation
    // cannot see for itself (-Warray-bounds).
    auto text = [&](std::string_view part) {
        at = std::copy_n(part.data(), std::min(part.size(), static_cast<size_t>(end - at)), at);
    };
    text("dmsconv: the stack limit (");
    at = std::to_chars(at, end, limit_bytes).ptr;
    text(" bytes) is below the ");
    at = std::to_chars(at, end, stack_needed_bytes).ptr;
    text(" bytes a run needs\n");
    (void)!write(2, message, static_cast<size_t>(at - message));
}

// The run, its frame (the host, the stand-in PC) on a stack made big enough first.
[[gnu::noinline]] int run(int argc, char** argv) {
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
    TerminalHost::end_when_memory_runs_out();
    TerminalHost host;
    StandInPc pc(host.settings(), host);
    host.attach(pc);
    // The DOS exit ends the process through the host; an end that reaches
    // here (a batch job waiting for a key) ends the same way.
    host.end_process(run_process(pc, start_program), false);
}

}  // namespace

int main(int argc, char** argv) {
    if (size_t limit = reserve_stack(stack_needed_bytes); limit != 0) {
        refuse_stack(limit);
        return 1;
    }
    return run(argc, argv);
}
