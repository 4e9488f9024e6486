// The terminal's control strings from its terminfo entry.
#pragma once

#include <initializer_list>
#include <string>

#include "host/terminal_renderer.h"

// Whether terminfo has an entry for the terminal type.
bool terminfo_known(const std::string& termtype);

// Whether the entry has every one of these strings (terminfo names).
bool terminfo_has_strings(const std::string& termtype, std::initializer_list<const char*> names);

// The entry's strings; those it lacks (and every one for an unknown type)
// are xterm's, except the cursor style, which only terminals of the xterm
// family (not the Linux console) are sent.
TerminalCaps terminfo_caps(const std::string& termtype, bool truecolour);
