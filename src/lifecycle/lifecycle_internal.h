// Internals of start-up and the end sequence that tests look at.
#pragma once

#include <cstdint>

#include "pc/machine.h"
#include "runtime/run_time_errors.h"

// The run-time error for a DOS critical error: the DOS error code (low
// byte of DI), whether DOS flagged a non-disk error (AH bit 7), the failing
// device's attribute word, and the extended error (0 before DOS 3).
ErrorCode critical_error_to_run_time_error(uint8_t dos_code, bool non_disk, uint16_t device_attribute,
                                           uint16_t extended_error);

// Forgets everything, as a fresh load of the program does.
void reset_lifecycle();

// Called after each numbered start-up step, so a test can act between them.
using StartUpProbe = void (*)(int step_done);
// start_program with a probe for this run (nullptr: none).
[[noreturn]] void start_program_with_probe(Machine& machine, uint16_t psp, StartUpProbe probe);

// Where the program's own interrupt handlers sit in its code segment.
namespace handler_offset {
constexpr uint16_t start_divide_error = 0x1100;
constexpr uint16_t divide_error = 0x1110;
constexpr uint16_t overflow_trap = 0x1120;
constexpr uint16_t critical_error = 0x1130;
}  // namespace handler_offset
