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

// The string, or empty where the entry lacks it or it takes parameters
// other than up to `parameters` numbers.
std::string take(const char* name, int parameters) {
    char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    if (!terminfo_numeric_parameters(value, parameters)) return {};
    return without_padding(value);
}

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

constexpr const char* decscusr = "\x1b[%p1%d q";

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

bool terminfo_numeric_parameters(const char* value, int count) {
    for (const char* p = value; *p != '\0'; ++p) {
        if (*p != '%') continue;
        ++p;
        switch (*p) {
        case '\0':
            return true;
        case 's':
        case 'l':
            return false;  // a string argument
        case 'p':
            ++p;
            if (*p < '1' || *p > '9' || *p - '0' > count) return false;
            break;
        case 'P':
        case 'g':
            if (p[1] == '\0') return true;
            ++p;  // the variable's name
            break;
        case '\'':
            while (p[1] != '\0' && p[1] != '\'') ++p;  // a character constant
            if (p[1] == '\'') ++p;
            break;
        case '{':
            while (p[1] != '\0' && p[1] != '}') ++p;
            if (p[1] == '}') ++p;
            break;
        default:
            // printf-like output: [:][flags][width][.precision] then the
            // conversion, which must not be s.
            if (*p == ':' || *p == '#' || *p == ' ' || *p == '.' || (*p >= '0' && *p <= '9')) {
                if (*p == ':') ++p;
                while (*p == '-' || *p == '+' || *p == '#' || *p == ' ') ++p;
                while ((*p >= '0' && *p <= '9') || *p == '.') ++p;
                if (*p == 's') return false;
                if (*p == '\0') return true;
            }
            break;
        }
    }
    return true;
}

TerminalCaps terminfo_caps(const std::string& termtype, bool truecolour, bool multiplexed) {
    if (!load(termtype)) {
        TerminalCaps caps = TerminalCaps::xterm();
        caps.truecolour = truecolour;
        return caps;
    }
    TerminalCaps caps;
    caps.truecolour = truecolour;
    caps.cup = take("cup", 2);
    caps.csr = take("csr", 2);
    caps.ind = take("ind", 0);
    caps.clear = take("clear", 0);
    caps.sgr0 = take("sgr0", 0);
    caps.setaf = take("setaf", 1);
    caps.setab = take("setab", 1);
    caps.bold = take("bold", 0);
    caps.blink = take("blink", 0);
    caps.civis = take("civis", 0);
    caps.cnorm = take("cnorm", 0);
    caps.bel = take("bel", 0);
    caps.smkx = take("smkx", 0);  // none in the entry: no keypad-transmit mode
    caps.rmkx = take("rmkx", 0);
    caps.cursor_style = take("Ss", 1);
    std::string own_style = take("Se", 0);
    if (caps.cursor_style.empty() && (starts_with(termtype, "xterm") || starts_with(termtype, "tmux") || multiplexed))
        caps.cursor_style = decscusr;
    if (caps.cursor_style.empty()) {
        caps.cursor_style_reset.clear();
    } else if (std::string(tiparm(caps.cursor_style.c_str(), 2)) == "\x1b[2 q") {
        // DECSCUSR. Its 0 is the shape the user gave the terminal; Se is
        // often a fixed steady block (xterm's, tmux's entries), which would
        // turn a blinking underline into a block.
        caps.cursor_style_reset = std::string(tiparm(caps.cursor_style.c_str(), 0));
    } else {
        caps.cursor_style_reset = own_style;
    }
    if (caps.cup.empty()) caps.csr.clear();
    int colours = tigetnum("colors");
    caps.colours = colours > 0 ? colours : 8;
    // tmux erases with the current background although its terminfo entry
    // does not say so (seen with tmux 3.3): without this every blank cell
    // of a cleared screen would be painted one by one.
    caps.bce = tigetflag("bce") > 0 || starts_with(termtype, "tmux");
    unload();
    return caps;
}
