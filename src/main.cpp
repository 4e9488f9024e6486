// dmsconv: degrees, minutes and seconds to decimal degrees.
#include "lifecycle/lifecycle.h"
#include "pc/pc.h"
#include "host/terminal_host.h"

int main() {
    TerminalHost host;
    StandInPc pc(host.settings(), host);
    host.attach(pc);
    // The DOS exit ends the process through the host; an end that reaches
    // here (a batch job waiting for a key) ends the same way.
    host.end_process(run_process(pc, start_program), false);
}
