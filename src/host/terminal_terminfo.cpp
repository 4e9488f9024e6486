#include "host/terminal_terminfo.h"

#include <cctype>

#include <fcntl.h>
#include <unistd.h>

#include <curses.h>
#include <term.h>

namespace {

// Loads the entry as the current terminal; the caller frees it.
bool load(const std::string& termtype) {
    if (termtype.empty()) return false;
    int error = 0;
    int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    int result = setupterm(termtype.c_str(), null_fd, &error);
    if (null_fd >= 0) close(null_fd);
    return result == OK && cur_term != nullptr;
}

void unload() {
    if (cur_term != nullptr) del_curterm(cur_term);
    cur_term = nullptr;
}

// Without its padding: "$<5>" asks tputs for a delay on slow terminals;
// written as it stands it would show as text.
std::string without_padding(const char* value) {
    std::string text = value;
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

void take(std::string& into, const char* name) {
    char* value = tigetstr(name);
    if (value != nullptr && value != reinterpret_cast<char*>(-1)) into = without_padding(value);
}

}  // namespace

bool terminfo_known(const std::string& termtype) {
    bool known = load(termtype);
    unload();
    return known;
}

bool terminfo_has_strings(const std::string& termtype, std::initializer_list<const char*> names) {
    if (!load(termtype)) return false;
    bool all = true;
    for (const char* name : names) {
        char* value = tigetstr(name);
        all = all && value != nullptr && value != reinterpret_cast<char*>(-1);
    }
    unload();
    return all;
}

TerminalCaps terminfo_caps(const std::string& termtype, bool truecolour) {
    TerminalCaps caps = TerminalCaps::xterm();
    caps.truecolour = truecolour;
    if (termtype.rfind("linux", 0) == 0) {
        caps.cursor_style.clear();
        caps.cursor_style_reset.clear();
    }
    if (!load(termtype)) return caps;
    caps.smkx.clear();  // an entry without them has no keypad-transmit mode
    caps.rmkx.clear();
    take(caps.smkx, "smkx");
    take(caps.rmkx, "rmkx");
    take(caps.cup, "cup");
    take(caps.csr, "csr");
    take(caps.ind, "ind");
    take(caps.clear, "clear");
    take(caps.sgr0, "sgr0");
    take(caps.setaf, "setaf");
    take(caps.setab, "setab");
    take(caps.bold, "bold");
    take(caps.blink, "blink");
    take(caps.civis, "civis");
    take(caps.cnorm, "cnorm");
    take(caps.bel, "bel");
    take(caps.cursor_style, "Ss");
    take(caps.cursor_style_reset, "Se");
    int colours = tigetnum("colors");
    caps.colours = colours > 0 ? colours : 8;
    // tmux erases with the current background although its terminfo entry
    // does not say so (seen with tmux 3.3): without this every blank cell
    // of a cleared screen would be painted one by one.
    caps.bce = tigetflag("bce") > 0 || termtype.rfind("tmux", 0) == 0;
    unload();
    return caps;
}
