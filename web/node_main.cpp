// The web build's redirected entry, run under node: the same program with
// standard input and output as files or pipes, as in a batch run of the
// Linux program (tools/compare-transcripts compares the two).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/web/web_pipe_host.h"
#include "lifecycle/lifecycle.h"
#include "pc/pc.h"

int main() {
    WebPipeHost host;
    StandInPc pc(PcSettings{}, host);
    int exit_code = run_process(pc, start_program);
    // Output that never arrived must not pass for success.
    if (int error = pc.dos().output_failure(); error != 0) {
        std::fprintf(stderr, "dmsconv: standard output: %s\n", std::strerror(error));
        if (exit_code == 0) exit_code = 1;
    }
    std::exit(exit_code);
}
