// Numeric entry inside the whole program: the refusal report on the screen
// and the prompt that follows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue/conversion_dialogue.h"
#include "support/program_run.h"

namespace {

constexpr uint16_t enter_key = 0x1C0D;

void type_entries(ProgramRun& run, std::initializer_list<const char*> entries) {
    for (const char* typed : entries) {
        run.host.type_text(typed);
        run.host.type(enter_key);
    }
}

// The screen's rows from the one that starts with `first` on (the dialogue
// scrolls the text area once its rows are used up).
std::vector<std::string> rows_from(const ProgramRun& run, const std::string& first, int count) {
    std::vector<std::string> rows;
    for (int r = 1; r <= run.rows(); ++r) {
        if (rows.empty() && run.row_text(r) != first) continue;
        if (static_cast<int>(rows.size()) < count) rows.push_back(run.row_text(r));
    }
    return rows;
}

TEST(NumericEntryProgram, OverflowReportLiesBetweenTheEntryAndTheNewPrompt) {
    ProgramRun run;
    type_entries(run, {"1E40", "45", "30", "30", ""});
    EXPECT_EQ(run.run(), 0);
    std::vector<std::string> expected = {"          Grados...... 1E40", "", "Overflow", "Redo from start",
                                         "          Grados...... 45", "          Minutos..... 30"};
    EXPECT_EQ(rows_from(run, expected[0], 6), expected) << run.screen_dump();
    EXPECT_EQ(dialogue_variables().degrees.bits, 0x42360889u) << "45 + 30/60 + 30/3600";
}

TEST(NumericEntryProgram, EveryRefusalAsksAgain) {
    ProgramRun run;
    type_entries(run, {"12abc", "1.5%", "7", "0", "0", ""});
    EXPECT_EQ(run.run(), 0);
    std::vector<std::string> expected = {"          Grados...... 12abc", "", "Redo from start",
                                         "          Grados...... 1.5%",  "", "Type mismatch",
                                         "Redo from start",              "          Grados...... 7"};
    EXPECT_EQ(rows_from(run, expected[0], 8), expected) << run.screen_dump();
    EXPECT_EQ(dialogue_variables().degrees.bits, 0x40E00000u);
}

}  // namespace
