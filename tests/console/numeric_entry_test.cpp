/*
 * Runs convert_entry on typed text and reads its report back from the screen. An accepted entry
 * stores its value and leaves the rows below blank. A refused one keeps the target as it was and
 * writes a line end, the name of the error if there is one, and "Redo from start". The cursor is
 * placed before each call, because the rows of the report are counted from it.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/numeric_entry.h"
#include "support/number_fixtures.h"

namespace {

class NumericEntryReport : public OnEachEngine {
protected:
    ScreenMachine machine;
};
INSTANTIATE_ON_BOTH_ENGINES(NumericEntryReport);

TEST_P(NumericEntryReport, ReportNamesTheErrorThenAsksAgain) {
    // The rows below the cursor, "|" between them, and whether the value was
    // stored.
    struct Case {
        const char* typed;
        bool accepted;
        const char* rows;
    };
    // clang-format off
    const Case cases[] = {
        // typed     accepted  rows 2 to 4
        {"45",       true,     "||"},
        {"12abc",    false,    "Redo from start||"},
        {"1E40",     false,    "Overflow|Redo from start|"},
        {"1.5%",     false,    "Type mismatch|Redo from start|"},
        {"&H1FFFFFFFF", false, "Overflow|Redo from start|"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Rows left by the previous case would otherwise be read as part of this one.
        clear_screen();
        set_cursor({1, 1});
        Single target{0xDEADBEEF};
        EXPECT_EQ(convert_entry(reinterpret_cast<const uint8_t*>(c.typed), &target, 1), c.accepted);
        // The preset bits must survive exactly when the entry is refused, so this catches both a
        // store on refusal and a missing store on acceptance.
        EXPECT_EQ(target.bits == 0xDEADBEEF, !c.accepted);
        EXPECT_EQ(machine.row_text(2) + "|" + machine.row_text(3) + "|" + machine.row_text(4), c.rows);
    }
}

TEST_P(NumericEntryReport, RefusalReportRowsFollowThePrompt) {
    // The prompt and the typed text on row 10, then the line end that line
    // entry writes after every entry.
    set_cursor({10, 1});
    print_text(TextString("          Grados...... "));
    write_text(TextString("1E40"));
    // Moves the cursor to row 11; the report's own line end leaves that row blank and puts the
    // error on row 12.
    end_line();
    Single target{0x12345678};
    EXPECT_FALSE(convert_entry(reinterpret_cast<const uint8_t*>("1E40"), &target, 1));
    EXPECT_EQ(machine.row_text(10), "          Grados...... 1E40");
    EXPECT_EQ(machine.row_text(11), "");
    EXPECT_EQ(machine.row_text(12), "Overflow");
    EXPECT_EQ(machine.row_text(13), "Redo from start");
    EXPECT_EQ(screen_state().cursor, (CursorPosition{14, 1}));
    EXPECT_EQ(target.bits, 0x12345678u);
}

TEST_P(NumericEntryReport, RefusalWithoutErrorWritesOnlyRedo) {
    set_cursor({3, 1});
    Single target;
    EXPECT_FALSE(convert_entry(reinterpret_cast<const uint8_t*>("12abc"), &target, 1));
    EXPECT_EQ(machine.row_text(3), "");
    EXPECT_EQ(machine.row_text(4), "Redo from start");
    EXPECT_EQ(screen_state().cursor, (CursorPosition{5, 1}));
}

}  // namespace
