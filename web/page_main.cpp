// dmsconv in a web page: one run after another on the page's terminal.
#include "host/web/web_page_host.h"
#include "lifecycle/lifecycle.h"
#include "pc/pc.h"

int main() {
    for (;;) {
        WebPageHost host;
        StandInPc pc(host.settings(), host);
        host.attach(pc);
        int exit_code = run_process(pc, start_program);
        host.wait_for_fresh_run(exit_code);
    }
}
