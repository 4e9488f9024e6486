// dmsconv: degrees, minutes and seconds to decimal degrees.
#include "lifecycle/lifecycle.h"
#include "pc/pc.h"
#include "pc/terminal_host.h"

int main() {
    TerminalHost host;
    StandInPc pc(host.settings(), host);
    host.attach(pc);
    return run_process(pc, start_program);
}
