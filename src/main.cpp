// dmsconv: degrees, minutes and seconds to decimal degrees.
#include <signal.h>

#include "lifecycle/lifecycle.h"
#include "pc/pc.h"
#include "pc/terminal_host.h"

int main() {
    // A closed pipe on standard output is a failing write that the DOS
    // kernel reports, not a death that would leave the terminal raw.
    signal(SIGPIPE, SIG_IGN);
    TerminalHost host;
    StandInPc pc(host.settings(), host);
    host.attach(pc);
    int exit_code = run_process(pc, start_program);
    host.give_back();
    return exit_code;
}
