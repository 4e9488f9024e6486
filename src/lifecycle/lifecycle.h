// Start-up and the one end sequence of the process: the top of the program.
// Everything below it reaches the end by returning or by throwing a
// RunTimeError or a BreakRequest, which the top catches.
#pragma once

#include <cstdint>

#include "pc/machine.h"
#include "runtime/run_time_errors.h"

// The process entry: DOS starts the program with DS = ES = the PSP.
// Never returns: the process ends with ProcessExit.
[[noreturn]] void start_program(Machine& machine, uint16_t psp_segment);

// The ways out; each ends in finish_program.
[[noreturn]] void end_program();
[[noreturn]] void break_program();
[[noreturn]] void fatal_exit(uint8_t number);
// Writes the report of an error and ends with exit code 0.
[[noreturn]] void report_error(ErrorCode code, ErrorLocation location);
[[noreturn]] void finish_program(uint8_t exit_code);

// The one list of the modules' resets: every module's static data as a
// fresh load of the program holds it, and the process bound to the machine
// DOS loaded it on (PSP at `psp`). Start-up runs it first; a test runs it
// before it starts the parts of the program it needs. A module with state
// of its own adds its reset here.
void reset_for_fresh_load(Machine& machine, uint16_t psp);

// Recorded by an error report or by Break; 0 while nothing is.
ErrorCode recorded_error_code();

// What ended the part of the program that ran, and so what the end sequence
// has to do.
struct Ending {
    enum class Kind { Normal, Error, Break };
    Kind kind = Kind::Normal;
    RunTimeError error = {};
};
[[noreturn]] void end_the_program(Ending ending);

// Runs `part` and ends the program after it: with the normal end when it
// returns, with the report when it raises a run-time error, with "*Break*"
// when it asks for Break. An error raised while the program ends (standard
// output failing under the report, say) is caught here as well.
template <typename Part>
[[noreturn]] void run_to_the_end(Part&& part) {
    Ending ending;
    try {
        part();
    } catch (const RunTimeError& raised) {
        ending = {Ending::Kind::Error, raised};
    } catch (const BreakRequest&) {
        ending = {Ending::Kind::Break, {}};
    }
    end_the_program(ending);
}
