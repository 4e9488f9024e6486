#include "support/program_run.h"

#include "lifecycle/lifecycle.h"
#include "lifecycle/lifecycle_internal.h"

StandInPc& ProgramRun::machine() {
    if (!pc) pc = std::make_unique<StandInPc>(settings, host);
    return *pc;
}

int ProgramRun::run() { return run_on(machine()); }

int ProgramRun::run_on(Machine& program_side) {
    StandInPc& stand_in = machine();
    uint16_t psp = stand_in.load_process();
    try {
        start_program_with_probe(program_side, psp, start_up_probe);
    } catch (const ProcessExit& end) {
        // The program's end arrives as an exception carrying the code; without one, exit_code
        // keeps its earlier value.
        exit_code = end.exit_code;
    }
    stand_in.shut_down();
    return exit_code;
}

RecordingMachine& ProgramRun::recorder() {
    if (!recording) recording = std::make_unique<RecordingMachine>(machine());
    return *recording;
}

int ProgramRun::run_recorded() { return run_on(recorder()); }

uint8_t ProgramRun::columns() const { return pc->video().view().columns; }
uint8_t ProgramRun::rows() const { return pc->video().view().rows; }

Cell ProgramRun::cell(int row, int column) const {
    VideoBios::View v = pc->video().view();
    // Two bytes per cell, character then attribute: with 80 columns, row 2, column 3 lies (80 + 2)
    // * 2 = 164 bytes into the page.
    uint32_t at = v.page_linear + static_cast<uint32_t>(((row - 1) * v.columns + (column - 1)) * 2);
    return {pc->memory().byte(at), pc->memory().byte(at + 1)};
}

std::string ProgramRun::row_text(int row) const {
    std::string text;
    for (int c = 1; c <= columns(); ++c) text += static_cast<char>(cell(row, c).ch);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

int ProgramRun::cursor_row() const { return pc->video().view().cursor_row + 1; }
int ProgramRun::cursor_column() const { return pc->video().view().cursor_column + 1; }
uint16_t ProgramRun::cursor_shape() const { return pc->video().view().cursor_shape; }

std::string ProgramRun::screen_dump() const {
    std::string dump;
    for (int r = 1; r <= rows(); ++r) dump += std::to_string(r) + ":" + row_text(r) + "\n";
    return dump;
}

testing::AssertionResult ProgramRun::screen_is(const std::vector<ExpectedRow>& rows_expected) const {
    size_t next = 0;
    for (int row = 1; row <= rows(); ++row) {
        const ExpectedRow* expected =
            next < rows_expected.size() && rows_expected[next].row == row ? &rows_expected[next++] : nullptr;
        std::string text = expected ? expected->text : "";
        // For blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, leaving an empty
        // string.
        std::string trimmed = text.substr(0, text.find_last_not_of(' ') + 1);
        if (row_text(row) != trimmed)
            return testing::AssertionFailure() << "row " << row << " is \"" << row_text(row) << "\", not \"" << trimmed
                                               << "\"\n" << screen_dump();
        for (int column = 1; column <= columns(); ++column) {
            // The untrimmed length counts, so written trailing blanks must carry the row's
            // attribute. An unlisted row has length 0 and never reaches the null expected.
            uint8_t attribute = column <= static_cast<int>(text.size()) ? expected->attribute : 0x07;
            if (cell(row, column).attribute != attribute)
                return testing::AssertionFailure() << "row " << row << " column " << column << ": attribute "
                                                   << int{cell(row, column).attribute} << ", not " << int{attribute};
        }
    }
    // An entry whose row was already passed, or lies past the last row, never matches and holds
    // next back.
    if (next != rows_expected.size())
        return testing::AssertionFailure() << "rows listed out of order or beyond the page";
    return testing::AssertionSuccess();
}
