// The arithmetic unit's start and end in the program's start-up and end
// sequence: the NO87 entry of the environment, the equipment list, the
// coprocessor's NMI and Ctrl-C hooks, and the vectors through which
// arithmetic reaches the unit.
#pragma once

#include <cstdint>

// Reads NO87 from the environment block at `environment_segment` (0: none),
// echoes its value, chooses the engine, hooks the vectors and resets.
void init_arithmetic(uint16_t environment_segment);
// Vectors 34h-3Eh back; with a coprocessor also 02h (and 23h if still hooked).
void end_arithmetic();
// Forgets the hooks and the saved vectors, as a fresh load of the program does.
void reset_coprocessor();
