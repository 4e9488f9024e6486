#include "host/terminal_terminfo.h"

#include <gtest/gtest.h>

namespace {

// vt100's terminfo asks for delays ("$<5>" after cup, "$<2>" after sgr0):
// written as they stand they showed as text on the screen.
TEST(TerminfoCaps, PaddingIsLeftOut) {
    for (const char* termtype : {"vt100", "vt220", "xterm-256color"}) {
        TerminalCaps caps = terminfo_caps(termtype, false);
        for (const std::string* cap : {&caps.cup, &caps.sgr0, &caps.clear, &caps.csr, &caps.ind})
            EXPECT_EQ(cap->find("$<"), std::string::npos) << termtype << ": " << *cap;
        EXPECT_NE(caps.cup.find("%p1%d"), std::string::npos) << termtype << ": the rest stays";
    }
}

}  // namespace
