#include "host/terminfo/terminal_caps.h"

#include <cctype>
#include <initializer_list>
#include <optional>

#include "host/terminfo/terminal_rules.h"
#include "host/terminfo/terminfo_expand.h"

namespace {

// Without its padding: "$<5>" asks for a delay on slow terminals; written
// as it stands it would show as text.
std::string without_padding(std::string_view value) {
    std::string text(value);
    for (size_t at = text.find("$<"); at != std::string::npos; at = text.find("$<", at)) {
        size_t end = text.find('>', at);
        if (end == std::string::npos) break;
        bool padding = end > at + 2;
        for (size_t i = at + 2; i < end; ++i)
            padding = padding && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.' ||
                                  text[i] == '*' || text[i] == '/');
        if (padding) {
            text.erase(at, end + 1 - at);
        } else {
            at += 2;
        }
    }
    return text;
}

// The entry's string as the program may use it, or empty where the entry
// lacks it, it is longer than `room`, or it does not expand for each list
// of parameters given (the extremes the program passes): a string that
// reads a string argument or more parameters than passed is not for the
// program. One the program sends as it stands (no list) is not read by the
// % language at all, as a terminal's own library sends it ("\EG0\E%" is
// an attribute reset, "x%" a line-drawing pair).
std::string take(const TerminfoEntry& entry, const char* name,
                 std::initializer_list<std::initializer_list<int>> uses = {}, size_t room = terminfo_string_room) {
    std::optional<std::string_view> value = entry.string(name);
    if (!value) return {};
    std::string text = without_padding(*value);
    if (text.empty() || text.size() > room) return {};
    for (std::initializer_list<int> use : uses)
        if (!terminfo_expand(text, use)) return {};
    return text;
}

constexpr const char* decscusr = "\x1b[%p1%d q";
constexpr int largest_position = 9999;  // rows and columns a terminal may have, 0-based

// The terminal's positions the program moves the cursor to: the rows of
// the largest text mode (50) and the one below them, where the cursor is
// left at the end; the columns of the widest (80).
constexpr int rows_used = 51;
constexpr int columns_used = 80;

// cup as the program may use it: one that does not move the cursor to
// every position the program uses (a string that fails or gives nothing
// for some row) would drop those moves and draw text in the wrong place,
// so it counts as missing, and the terminal gets line mode.
std::string cursor_addressing(const TerminfoEntry& entry) {
    std::string cup = take(entry, "cup", {{0, 0}, {largest_position, largest_position}});
    for (int row = 0; row < rows_used && !cup.empty(); ++row) {
        for (int column = 0; column < columns_used; ++column) {
            std::optional<std::string> move = terminfo_expand(cup, {row, column});
            if (!move || move->empty()) return {};
        }
    }
    return cup;
}

}  // namespace

TerminalCaps TerminalCaps::xterm() {
    return TerminalCaps{
        .cup = "\x1b[%i%p1%d;%p2%dH",
        .csr = "\x1b[%i%p1%d;%p2%dr",
        .ind = "\n",
        .clear = "\x1b[H\x1b[2J",
        .sgr0 = "\x1b[m",
        .setaf = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m",
        .setab = "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m",
        .bold = "\x1b[1m",
        .blink = "\x1b[5m",
        .smul = "\x1b[4m",
        .civis = "\x1b[?25l",
        .cnorm = "\x1b[?12l\x1b[?25h",
        .bel = "\a",
        .cursor_style = "\x1b[%p1%d q",
        .cursor_style_reset = "\x1b[0 q",
        .smkx = "\x1b[?1h\x1b=",
        .rmkx = "\x1b[?1l\x1b>",
        .colours = 16,
        .bce = true,
        .truecolour = false,
        .drawn_cursor = false,
    };
}

TerminalCaps terminfo_caps(const Terminfo& terminal, bool truecolour, const TerminalRules& rules) {
    if (!terminal.entry) {
        TerminalCaps caps = TerminalCaps::xterm();
        caps.truecolour = truecolour;
        caps.cursor_style_reset.clear();  // not answered: no styles
        if (rules.no_cursor_shapes) caps.cursor_style.clear();
        return caps;
    }
    const TerminfoEntry& entry = *terminal.entry;
    constexpr int far = largest_position;
    TerminalCaps caps;
    caps.truecolour = truecolour;
    caps.cup = cursor_addressing(entry);
    caps.csr = take(entry, "csr", {{0, 0}, {far, far}});
    caps.ind = take(entry, "ind");
    caps.clear = take(entry, "clear");
    caps.sgr0 = take(entry, "sgr0", {}, terminfo_restore_part_room);
    caps.setaf = take(entry, "setaf", {{0}, {15}});
    caps.setab = take(entry, "setab", {{0}, {15}});
    caps.bold = take(entry, "bold");
    caps.blink = take(entry, "blink");
    caps.civis = take(entry, "civis");
    caps.cnorm = take(entry, "cnorm", {}, terminfo_restore_part_room);
    caps.bel = take(entry, "bel");
    caps.smkx = take(entry, "smkx");  // none in the entry: no keypad-transmit mode
    caps.rmkx = take(entry, "rmkx");
    caps.cursor_style = take(entry, "Ss", {{0}, {2}, {4}});
    if (caps.cursor_style.empty() && rules.cursor_styles_without_ss)
        caps.cursor_style = decscusr;
    // Without an answer, the user's shape comes back by the entry's Se,
    // but where that is a fixed shape: there the shapes wait for the answer.
    if (!caps.cursor_style.empty() && !rules.se_is_fixed)
        caps.cursor_style_reset = take(entry, "Se", {}, terminfo_restore_part_room);
    // What the end cannot undo is not done: the answer to the style
    // question gives back DECSCUSR's styles only.
    const bool decscusr_styles = terminfo_expand(caps.cursor_style, {2}) == "\x1b[2 q";
    if (rules.no_cursor_shapes || rules.drawn_cursor || (!decscusr_styles && caps.cursor_style_reset.empty()))
        caps.cursor_style.clear();
    if (caps.cursor_style.empty()) caps.cursor_style_reset.clear();
    if (rules.drawn_cursor) caps.smul = take(entry, "smul");
    caps.drawn_cursor = rules.drawn_cursor;
    if (caps.cnorm.empty()) caps.civis.clear();
    if (caps.civis.empty()) caps.drawn_cursor = false;  // the terminal's own would stay
    if (caps.sgr0.empty()) {
        for (std::string* attribute : {&caps.setaf, &caps.setab, &caps.bold, &caps.blink, &caps.smul}) attribute->clear();
    }
    if (caps.smkx.empty() || caps.rmkx.empty()) {
        caps.smkx.clear();
        caps.rmkx.clear();
    }
    if (caps.cup.empty()) caps.csr.clear();
    int colours = entry.number("colors");
    caps.colours = colours > 0 ? colours : 8;
    // Without it every blank cell of a cleared screen would be painted one
    // by one.
    caps.bce = entry.flag("bce") || rules.erases_in_background;
    return caps;
}

TerminalLineDrawing terminfo_line_drawing(const Terminfo& terminal) {
    if (!terminal.entry) return {};
    const TerminfoEntry& entry = *terminal.entry;
    TerminalLineDrawing drawing{take(entry, "acsc"), take(entry, "smacs", {}, terminfo_restore_part_room),
                                take(entry, "rmacs", {}, terminfo_restore_part_room)};
    if (drawing.acsc.empty() || drawing.smacs.empty() || drawing.rmacs.empty()) return {};
    return drawing;
}
