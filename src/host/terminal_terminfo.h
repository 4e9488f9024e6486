// The terminal's control strings from its terminfo entry.
#pragma once

#include <initializer_list>
#include <string>

#include "host/terminal_renderer.h"

// Whether terminfo has an entry for the terminal type.
bool terminfo_known(const std::string& termtype);

// Whether the entry has every one of these strings (terminfo names).
bool terminfo_has_strings(const std::string& termtype, std::initializer_list<const char*> names);

// Whether a parameterised string takes only numbers, and at most that many:
// no %s or %l (which read a string argument) and no %p above the count.
bool terminfo_numeric_parameters(const char* value, int count);

// The entry's strings, or xterm's for a type with no entry at all. What an
// entry lacks stays empty (a type without cup gets line mode), and so does
// a string whose parameters are not the numbers the program passes. The
// cursor style goes to terminals whose entry has Ss, and to the xterm and
// tmux families (multiplexed: running inside tmux, whatever TERM says).
TerminalCaps terminfo_caps(const std::string& termtype, bool truecolour, bool multiplexed = false);
