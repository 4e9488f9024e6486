// The terminal's control strings from its terminfo entry.
#pragma once

#include <cstddef>
#include <string>

#include "host/terminfo/terminal_rules.h"
#include "host/terminfo/terminfo_entry.h"

// The terminal's control strings (terminfo names in comments), filled from
// its terminfo entry, or xterm's for a terminal type with no entry. An empty
// string is a capability the terminal lacks; without cup the screen is shown
// in line mode.
struct TerminalCaps {
    std::string cup;           // cup: move the cursor (row, column; 0-based)
    std::string csr;           // csr: set the scroll region (top, bottom)
    std::string ind;           // ind: line feed, scrolls at the region's bottom
    std::string clear;         // clear: home and erase the whole terminal
    std::string sgr0;          // sgr0: attributes off
    std::string setaf, setab;  // setaf/setab: colour n (0-7, 8-15 where colours >= 16)
    std::string bold, blink;   // bold, blink
    std::string smul;          // smul: underline (the drawn cursor's normal shape)
    std::string civis, cnorm;  // civis/cnorm: cursor invisible, normal
    std::string bel;           // bel: the bell
    std::string cursor_style;  // Ss: DECSCUSR n (2 block, 4 underline)
    std::string cursor_style_reset;  // Se: the terminal's own cursor shape back, where it does not tell it
    std::string smkx, rmkx;    // smkx/rmkx: keypad-transmit mode on, off (sent by the host)
    int colours = 8;           // colors
    bool bce = false;          // bce: erasing paints the current background
    bool truecolour = false;   // 24-bit colour (COLORTERM truecolor/24bit)
    // The cursor is drawn as its cell (underlined, or in reversed colours
    // for the insert shape) and the terminal's own is hidden: it would not
    // be seen on the program's screen.
    bool drawn_cursor = false;

    static TerminalCaps xterm();
};

// The longest string taken from an entry (padding left out), and the
// longest of those that go into the restore sequence written when the
// program ends (sgr0, cnorm, the cursor style's reset). A longer one counts
// as missing. With the cup expansion (terminfo_max_output) and the drawn
// cursor's cell shown plain, the restore sequence, which an end by a signal
// writes as it stands, stays within terminfo_restore_bytes.
inline constexpr size_t terminfo_string_room = 128;
inline constexpr size_t terminfo_restore_part_room = 48;
inline constexpr size_t terminfo_restore_bytes = 288;

// The entry's strings, or xterm's for a type with no entry at all. What an
// entry lacks stays empty (a type without cup gets line mode), and so does
// a string whose parameters are not the numbers the program passes, or
// that does not expand for them. What cannot be switched off again is not
// used: no colours or attributes without sgr0, no hidden cursor without
// cnorm, no keypad mode without rmkx. Cursor styles go to terminals whose
// entry has Ss and as the terminal's rules say (terminal_rules(): the xterm
// family's, tmux's...); the terminal is asked for its own style, and
// cursor_style_reset is what gives it back when it does not answer (the
// entry's Se; empty: no styles then).
TerminalCaps terminfo_caps(const Terminfo& terminal, bool truecolour, const TerminalRules& rules = {});

// Line drawing in the terminal's alternate character set, for a locale
// without UTF-8: acsc pairs (the VT100 name, then the terminal's byte);
// smacs and rmacs switch the set on and off. All empty where the entry
// lacks any of the three.
struct TerminalLineDrawing {
    std::string acsc, smacs, rmacs;
};
TerminalLineDrawing terminfo_line_drawing(const Terminfo& terminal);
