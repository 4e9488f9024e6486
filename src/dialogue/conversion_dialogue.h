// The program's own logic: degrees, minutes and seconds to decimal degrees.
#pragma once

#include "arithmetic/arithmetic.h"

// Never returns: its last step ends the process.
[[noreturn]] void run_conversion_dialogue();

// The dialogue's variables, in static storage that start-up clears.
struct DialogueVariables {
    Single degrees, minutes, seconds, closing_entry;
};
DialogueVariables& dialogue_variables();
