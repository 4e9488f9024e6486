// Start-up and the one end sequence of the process.
#pragma once

#include <cstdint>

#include "lifecycle/run_time_errors.h"
#include "pc/machine.h"

// The process entry: DOS starts the program with DS = ES = the PSP.
// Never returns: the process ends with ProcessExit.
[[noreturn]] void start_program(Machine& machine, uint16_t psp_segment);

[[noreturn]] void end_program();
[[noreturn]] void break_program();
[[noreturn]] void finish_program(uint8_t exit_code);
[[noreturn]] void fatal_exit(uint8_t number);

// Decided once at start-up: the keyboard BIOS functions 10h/11h are used
// instead of 00h/01h.
bool enhanced_keyboard_in_use();

// Recorded by an error report or by Break.
void record_error_code(ErrorCode code);
ErrorCode recorded_error_code();
