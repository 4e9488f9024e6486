// The few things the program does differently for particular terminals,
// where what a terminal sends or shows is not what its terminfo entry and
// its answers say. Each terminal is known by its type (TERM) or by a
// variable it sets in the environment of what runs in it.
#pragma once

#include <string_view>

struct TerminalRules {
    // Takes DECSCUSR cursor styles and tells its own, though its entry may
    // have no Ss.
    bool cursor_styles_without_ss = false;
    // Its entry's Se does not give back the user's shape.
    bool se_is_fixed = false;
    // Erases with the current background though its entry has no bce.
    bool erases_in_background = false;
    // Keypad Enter arrives as LF (where Ctrl-J does too): LF is keypad Enter.
    bool line_feed_is_keypad_enter = false;
    // Its cursor style answer (DECRQSS) has 0 and 1 the other way round.
    bool style_answer_swaps_0_and_1 = false;
    // No cursor shapes at all, whatever its entry has: they cannot be given back.
    bool no_cursor_shapes = false;
    // The cursor is drawn as a cell of its own colours (the hardware cursor
    // cannot be seen on the program's screen, nor its colour given back).
    bool drawn_cursor = false;
};

// For a terminal of that type; environment_has says whether a variable is
// set in the environment (getenv by default).
TerminalRules terminal_rules(std::string_view termtype, bool (*environment_has)(const char* name) = nullptr);
