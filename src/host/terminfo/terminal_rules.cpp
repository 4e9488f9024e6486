/*
 * Turns a terminal type and the environment into a set of yes/no rules by going once through a
 * constant table. Each row ties one rule to a type prefix and, for some, a variable, and the
 * matching rows add up: a rule is switched on and never off again, so the order of the rows has no
 * effect. A new rule needs an enumerator, a field in TerminalRules and a case in the switch
 * besides its row.
 */
#include "host/terminfo/terminal_rules.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

enum class Rule : uint8_t {
    CursorStylesWithoutSs,
    SeIsFixed,
    ErasesInBackground,
    LineFeedIsKeypadEnter,
    StyleAnswerSwaps0And1,
    NoCursorShapes,
    DrawnCursor,
};

// A terminal is known by the start of its type, or by a variable it sets
// (which reaches programs run in it under any TERM).
struct RuleRow {
    std::string_view terminal, type_starts, variable;
    Rule rule;
    std::string_view reason;
};
// clang-format off
constexpr std::array<RuleRow, 8> rows = {{
//   terminal     TERM begins      or variable        rule                         why
    {"xterm",     "xterm",         "",                Rule::CursorStylesWithoutSs, "takes DECSCUSR and answers DECRQSS, though not every entry of its family has Ss"},
    {"xterm",     "xterm",         "",                Rule::SeIsFixed,             "its entries' Se is a fixed steady block, and other terminals borrow its entries"},
    {"tmux",      "tmux",          "",                Rule::ErasesInBackground,    "erases with the current background though its entry has no bce (tmux 3.3)"},
    {"alacritty", "alacritty",     "",                Rule::LineFeedIsKeypadEnter, "sends LF for keypad Enter, in keypad mode too, as it does for Ctrl-J"},
    {"kitty",     "xterm-kitty",   "KITTY_WINDOW_ID", Rule::StyleAnswerSwaps0And1, "answers 1 q for its configured shape (which 0 q gives back) and 0 q for the blinking block"},
    {"mlterm",    "mlterm",        "",                Rule::DrawnCursor,           "draws its underline cursor in the default foreground, unseen on a black cell in its default colours"},
    {"tmux",      "tmux",          "TMUX",            Rule::NoCursorShapes,        "turns the pane's own shape into its entry's Se for the terminal around it, not the shape the user had"},
    {"urxvt",     "rxvt-unicode",  "",                Rule::DrawnCursor,           "draws the cursor in the default foreground, unseen on a black cell, and neither tells nor resets its cursor colour"},
}};
// clang-format on

bool in_environment(const char* name) { return std::getenv(name) != nullptr; }

}  // namespace

// Several rows may match: "xterm-kitty" starts with "xterm" too, so it gets both xterm rules and
// kitty's swap. With TMUX set and TERM "xterm-256color", the xterm rules and NoCursorShapes apply,
// but not ErasesInBackground, whose row has no variable.
TerminalRules terminal_rules(std::string_view termtype, bool (*environment_has)(const char* name)) {
    if (environment_has == nullptr) environment_has = in_environment;
    TerminalRules rules;
    for (const RuleRow& row : rows) {
        // A type shorter than the prefix compares unequal, as substr stops at its end. An empty
        // type_starts would match every terminal.
        const bool by_type = termtype.substr(0, row.type_starts.size()) == row.type_starts;
        // The string copy gives the callback a NUL-ended name, which a string_view does not
        // promise; it lives until the call returns.
        const bool by_variable = !row.variable.empty() && environment_has(std::string(row.variable).c_str());
        if (!by_type && !by_variable) continue;
        switch (row.rule) {
        case Rule::CursorStylesWithoutSs: rules.cursor_styles_without_ss = true; break;
        case Rule::SeIsFixed: rules.se_is_fixed = true; break;
        case Rule::ErasesInBackground: rules.erases_in_background = true; break;
        case Rule::LineFeedIsKeypadEnter: rules.line_feed_is_keypad_enter = true; break;
        case Rule::StyleAnswerSwaps0And1: rules.style_answer_swaps_0_and_1 = true; break;
        case Rule::NoCursorShapes: rules.no_cursor_shapes = true; break;
        case Rule::DrawnCursor: rules.drawn_cursor = true; break;
        }
    }
    return rules;
}
