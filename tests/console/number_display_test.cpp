/*
 * Checks where a printed number lands on an 80-column screen: on the current row when it fits,
 * otherwise at the start of the next, with a line end after it. Each test places the cursor,
 * prints, then reads back the rows and the cursor.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/number_display.h"
#include "support/number_fixtures.h"

namespace {

class NumberLine : public OnEachEngine {
protected:
    ScreenMachine machine;
};
INSTANTIATE_ON_BOTH_ENGINES(NumberLine);

TEST_P(NumberLine, NumberThatDoesNotFitStartsOnTheNextLine) {
    set_cursor({5, 75});
    // 12345678 prints as 13 characters and a trailing blank, and 74 + 14 is past 80.
    print_number_line(Single{0x4B3C614E});
    EXPECT_EQ(machine.row_text(5), "");
    EXPECT_EQ(machine.row_text(6), " 1.234568E+07");
    EXPECT_EQ(screen_state().cursor, (CursorPosition{7, 1}));
}

TEST_P(NumberLine, NumberThatFitsExactlyStaysOnTheLine) {
    set_cursor({5, 67});  // 66 + 14 = 80
    print_number_line(Single{0x4B3C614E});
    EXPECT_EQ(machine.row_text(5), std::string(66, ' ') + " 1.234568E+07");
    EXPECT_EQ(screen_state().cursor, (CursorPosition{6, 1}));
}

TEST_P(NumberLine, ResultContinuesTheLabel) {
    set_cursor({17, 1});
    print_text(TextString("          Grados......"));
    print_number_line(Single{0x42360889});
    EXPECT_EQ(machine.row_text(17), "          Grados...... 45.50834");
    EXPECT_EQ(screen_state().cursor, (CursorPosition{18, 1}));
}

}  // namespace
