// dmsconv: degrees, minutes and seconds to decimal degrees.
#include <cstdio>
#include <cstring>

#include "lifecycle/lifecycle.h"
#include "pc/pc.h"
#include "host/terminal_host.h"

int main() {
    TerminalHost host;
    StandInPc pc(host.settings(), host);
    host.attach(pc);
    int exit_code = run_process(pc, start_program);
    host.finish_line();
    host.give_back();
    // Output that never arrived must not pass for success: say so where the
    // user can see it, and fail.
    if (int error = pc.dos().output_failure(); error != 0) {
        std::fprintf(stderr, "dmsconv: standard output: %s\n", std::strerror(error));
        if (exit_code == 0) exit_code = 1;
    }
    return exit_code;
}
