/*
 * Runs a table of terminal types through terminal_rules and compares seven flags of each result
 * with the values in its row. The environment is replaced by a stub: the loop puts one variable
 * name into a file-level pointer, and the lookup function handed to terminal_rules answers true
 * for that name alone. The pointer must be set before the call, because the lookup has no other
 * way to learn which row is running.
 */
#include "host/terminfo/terminal_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The variable a case sets in its environment ("" none).
const char* set_variable = "";
bool environment_has(const char* name) { return std::strcmp(name, set_variable) == 0; }

// Each terminal by its type or by the variable it sets, and nothing for
// the terminals that need no rule.
TEST(TerminalRules, EachTerminalIsKnownByItsTypeOrItsVariable) {
    // Rows are filled by position, so the seven bools must keep the order of the column heads; two
    // swapped columns would still compile and check the wrong rules.
    struct Case {
        const char* termtype;
        const char* variable;
        bool keypad_enter, swaps, no_shapes, drawn, styles, fixed_se, bce;
    };
    // clang-format off
    const Case cases[] = {
    //   TERM                     variable           LF     swaps  none   drawn  styles Se     bce
        {"alacritty",             "",                true,  false, false, false, false, false, false},
        {"alacritty-direct",      "",                true,  false, false, false, false, false, false},
        {"xterm-kitty",           "",                false, true,  false, false, true,  true,  false},
        {"xterm-256color",        "KITTY_WINDOW_ID", false, true,  false, false, true,  true,  false},
        {"mlterm",                "",                false, false, false, true,  false, false, false},
        {"tmux-256color",         "",                false, false, true,  false, false, false, true},
        {"screen-256color",       "TMUX",            false, false, true,  false, false, false, false},
        {"rxvt-unicode-256color", "",                false, false, false, true,  false, false, false},
        {"xterm-256color",        "",                false, false, false, false, true,  true,  false},
        {"xterm",                 "",                false, false, false, false, true,  true,  false},
        {"st-256color",           "",                false, false, false, false, false, false, false},
        {"screen",                "",                false, false, false, false, false, false, false},
        {"rxvt",                  "",                false, false, false, false, false, false, false},
        {"",                      "",                false, false, false, false, false, false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Set anew for each row: xterm-256color expects swaps with KITTY_WINDOW_ID and none with
        // "", so a name left over from an earlier row would change the answer.
        set_variable = c.variable;
        TerminalRules rules = terminal_rules(c.termtype, environment_has);
        // A failed EXPECT lets the loop go on, so the trace has to name the row, with the variable
        // because xterm-256color stands there twice.
        SCOPED_TRACE(std::string(c.termtype) + " " + c.variable);
        EXPECT_EQ(rules.line_feed_is_keypad_enter, c.keypad_enter);
        EXPECT_EQ(rules.style_answer_swaps_0_and_1, c.swaps);
        EXPECT_EQ(rules.no_cursor_shapes, c.no_shapes);
        EXPECT_EQ(rules.drawn_cursor, c.drawn);
        EXPECT_EQ(rules.cursor_styles_without_ss, c.styles);
        EXPECT_EQ(rules.se_is_fixed, c.fixed_se);
        EXPECT_EQ(rules.erases_in_background, c.bce);
    }
    set_variable = "";
}

}  // namespace
