/*
 * Expands a parameterised string in one pass from left to right, with a stack of numbers between
 * the operators. Plain text is copied, % codes push, combine or print values, and conditionals
 * work by moving the read position: skip_branch finds where the part not wanted ends. The
 * parameter count is a separate scan that a caller makes first, to know how many arguments to
 * fetch.
 */
#include "host/web_terminfo.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Skips from just after a %t (or a %e) to just after the %e or %; that
// ends this branch at the same depth of %? nesting. stop_at_else: a %e
// there ends it too (skipping a then-part); else only %; does.
const char* skip_branch(const char* p, bool stop_at_else) {
    int depth = 0;
    while (*p != '\0') {
        if (*p++ != '%' || *p == '\0') continue;
        char op = *p++;
        if (op == '?') {
            ++depth;
        } else if (op == ';') {
            if (depth == 0) return p;
            --depth;
        } else if (op == 'e' && depth == 0 && stop_at_else) {
            return p;
        }
    }
    // No closing %; was found: p is at the final NUL, which also ends the caller's loop.
    return p;
}

}  // namespace

// Gives the highest number, not how many are used: "%p2%d" gives 2, since the first argument must
// be fetched to reach the second. Stepping over the character after each % keeps "%%p1" from
// counting as a parameter.
int terminfo_parameter_count(const char* format) {
    int count = 0;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%' || p[1] == '\0') continue;
        ++p;
        if (*p == 'p' && p[1] >= '1' && p[1] <= '9') count = std::max(count, p[1] - '0');
    }
    return count;
}

std::string terminfo_expand(const char* format, std::array<long, 9> parameters) {
    std::string out;
    std::vector<long> stack;
    std::array<long, 26> dynamic{}, fixed{};
    auto pop = [&] {
        // An operator with too few values on the stack works with zeros.
        if (stack.empty()) return 0L;
        long v = stack.back();
        stack.pop_back();
        return v;
    };
    const char* p = format;
    while (*p != '\0') {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        ++p;
        if (*p == '\0') break;
        // A printf-like conversion: %[:][flags][width][.precision](d|o|x|X).
        const char* spec = p;
        if (*p == ':') ++p;
        while (*p == '-' || *p == '+' || *p == '#' || *p == ' ') ++p;
        while (*p >= '0' && *p <= '9') ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9') ++p;
        }
        if (*p == 'd' || *p == 'o' || *p == 'x' || *p == 'X') {
            std::string conversion = "%";
            for (const char* s = spec; s <= p; ++s)
                if (*s != ':') conversion += *s;
            // The values are long, so "%02x" becomes "%02lx" before it reaches snprintf.
            conversion.insert(conversion.size() - 1, "l");
            char text[64];
            std::snprintf(text, sizeof text, conversion.c_str(), pop());
            out += text;
            ++p;
            continue;
        }
        // Not a conversion after all: back to the start, because a '+' or '-' skipped as a flag
        // may be the operator, as in "%+%d". A leading ':' marks a flag where the two could be
        // confused, as in "%:-5d".
        p = spec;
        char op = *p++;
        switch (op) {
        case '%': out += '%'; break;
        case 'c': out += static_cast<char>(pop()); break;
        case 'p':
            if (*p >= '1' && *p <= '9') stack.push_back(parameters[static_cast<size_t>(*p - '1')]);
            // Steps over the character even when it is no valid digit, so that it is not copied as
            // text.
            if (*p != '\0') ++p;
            break;
        case 'P':
        case 'g':
            if (*p >= 'a' && *p <= 'z') {
                long& v = dynamic[static_cast<size_t>(*p - 'a')];
                if (op == 'P') v = pop(); else stack.push_back(v);
            } else if (*p >= 'A' && *p <= 'Z') {
                long& v = fixed[static_cast<size_t>(*p - 'A')];
                if (op == 'P') v = pop(); else stack.push_back(v);
            }
            if (*p != '\0') ++p;
            break;
        case '\'':
            if (*p != '\0') stack.push_back(static_cast<unsigned char>(*p++));
            if (*p == '\'') ++p;
            break;
        case '{': {
            long v = 0;
            while (*p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
            if (*p == '}') ++p;
            stack.push_back(v);
            break;
        }
        case 'l': pop(); stack.push_back(0); break;
        case '+': case '-': case '*': case '/': case 'm':
        case '&': case '|': case '^': case '=': case '<': case '>': case 'A': case 'O': {
            // The right operand was pushed last and comes off first: "%{7}%{2}%-" gives 5.
            long b = pop(), a = pop(), v = 0;
            switch (op) {
            case '+': v = a + b; break;
            case '-': v = a - b; break;
            case '*': v = a * b; break;
            case '/': v = b != 0 ? a / b : 0; break;
            case 'm': v = b != 0 ? a % b : 0; break;
            case '&': v = a & b; break;
            case '|': v = a | b; break;
            case '^': v = a ^ b; break;
            case '=': v = a == b; break;
            case '<': v = a < b; break;
            case '>': v = a > b; break;
            case 'A': v = a && b; break;
            case 'O': v = a || b; break;
            }
            stack.push_back(v);
            break;
        }
        case '!': stack.push_back(!pop()); break;
        case '~': stack.push_back(~pop()); break;
        // Changes this function's own copy, and only later %p codes see it: "%i%p1%d;%p2%d" with 0
        // and 4 gives "1;5".
        case 'i': ++parameters[0]; ++parameters[1]; break;
        // These only mark the bounds that skip_branch looks for.
        case '?': case ';': break;
        // With "%?%p1%{8}%<%t3%p1%d%e9%;" a parameter of 3 leaves 1 here, prints "33" and then
        // meets %e, which jumps past %;. A parameter of 9 leaves 0, so reading goes on just after
        // %e and prints "9".
        case 't':
            if (pop() == 0) p = skip_branch(p, true);  // to the else-part, or past the end
            break;
        case 'e': p = skip_branch(p, false); break;  // the then-part ran: past the end
        default: break;  // %s and anything unknown: nothing
        }
    }
    return out;
}
