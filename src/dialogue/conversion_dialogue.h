// The program's own logic: degrees, minutes and seconds to decimal degrees.
#pragma once

#include "arithmetic/arithmetic.h"

// The screen script, the three entries, the formula, the result and the
// closing entry; returns after the closing entry, and start-up ends the
// program. A run-time error or Break ends it from inside.
void run_conversion_dialogue();

// The dialogue's variables, in static storage that start-up clears.
struct DialogueVariables {
    Single degrees, minutes, seconds, closing_entry;
};
const DialogueVariables& dialogue_variables();
// The variables to 0, as a fresh load of the program (and start-up, twice)
// leaves them.
void reset_conversion_dialogue();
