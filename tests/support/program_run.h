// Runs the whole program on the scripted host and gives what came out.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lifecycle/lifecycle_internal.h"
#include "pc/pc.h"
#include "host/scripted_host.h"
#include "support/recording_machine.h"

struct Cell {
    uint8_t ch = ' ';
    uint8_t attribute = 0x07;
};

// A row of an expected screen: its text, with the trailing blanks written
// (which carry the attribute), and the attribute of that text.
struct ExpectedRow {
    int row;
    std::string text;
    uint8_t attribute;
};

struct ProgramRun {
    PcSettings settings;
    ScriptedHost host;
    std::unique_ptr<StandInPc> pc;
    int exit_code = -1;
    // Called after each numbered start-up step of this run.
    StartUpProbe start_up_probe = nullptr;

    // Builds the machine (so a test can look at or change it) before start().
    StandInPc& machine();
    int run();
    // The same run with the program's calls at the seam kept in the
    // recorder (made on first use, so a test can mark it before the run).
    int run_recorded();
    RecordingMachine& recorder();
    std::unique_ptr<RecordingMachine> recording;

private:
    // The run with the program's calls made through `program_side`.
    int run_on(Machine& program_side);

public:

    // The displayed text page, 1-based rows and columns.
    uint8_t columns() const;
    uint8_t rows() const;
    Cell cell(int row, int column) const;
    std::string row_text(int row) const;  // trailing blanks removed
    // 1-based row and column of the BIOS cursor of the shown page.
    int cursor_row() const;
    int cursor_column() const;
    uint16_t cursor_shape() const;
    // Every row, trailing blanks removed, "|" between them: for messages.
    std::string screen_dump() const;
    // The whole shown page against `rows` (in row order): the text and
    // attribute of each row listed, blanks of attribute 07h everywhere else.
    testing::AssertionResult screen_is(const std::vector<ExpectedRow>& rows) const;
};
