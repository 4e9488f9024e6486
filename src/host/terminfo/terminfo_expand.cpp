/*
 * Expands one capability string in a single left-to-right pass, copying plain text and running
 * each % code against a small stack of 32-bit values. Parameters, variables and literals push
 * values; operators, tests and output codes pop them. Conditionals build no tree: a condition runs
 * as ordinary codes, and the branch not taken is jumped over by scanning ahead for its end. The
 * stack, variables and parameters are local to a call, so nothing carries over between expansions.
 */
#include "host/terminfo/terminfo_expand.h"

#include <array>
#include <climits>
#include <cstdint>

namespace {

// Callers compute in 64 bits, where no sum, difference or product of two 32-bit values can
// overflow; this keeps the low 32 bits. 2147483647 + 1 comes out as -2147483648.
int32_t wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

int32_t binary(char op, int32_t a, int32_t b) {
    switch (op) {
    case '+': return wrap(int64_t{a} + b);
    case '-': return wrap(int64_t{a} - b);
    case '*': return wrap(int64_t{a} * b);
    case '/': return b == 0 ? 0 : wrap(int64_t{a} / b);  // INT_MIN / -1 wraps to INT_MIN
    // The 64-bit operand matters here too: INT_MIN % -1 in 32 bits is undefined. The result takes
    // the sign of a, so -7 m 3 is -1.
    case 'm': return b == 0 ? 0 : static_cast<int32_t>(int64_t{a} % b);
    case '&': return a & b;
    case '|': return a | b;
    case '^': return a ^ b;
    case '=': return a == b;
    case '>': return a > b;
    case '<': return a < b;
    case 'A': return a != 0 && b != 0;
    case 'O': return a != 0 || b != 0;
    default: return 0;
    }
}

// Must list the same operators as binary(): one left out here is tried as a number format and
// makes the expansion fail, and one left out there gives 0.
bool is_binary(char c) {
    for (char op : {'+', '-', '*', '/', 'm', '&', '|', '^', '=', '>', '<', 'A', 'O'})
        if (c == op) return true;
    return false;
}

// Lower case maps to 0-25 and upper case to 26-51, which is why the expansion keeps 52 variables.
// -1 means the name is no variable.
int variable_index(char name) {
    if (name >= 'a' && name <= 'z') return name - 'a';
    if (name >= 'A' && name <= 'Z') return 26 + (name - 'A');
    return -1;
}

// One printf-like number: %[:][flags][width][.precision]conversion.
struct Format {
    bool left = false, plus = false, space = false, alternate = false, zeros = false;
    size_t width = 0;
    int precision = -1;  // none
    char conversion = 'd';
};

// Reads a format from text[at] (just after the %); the index after it, or
// 0 when it is not one (or is wider than max_output).
size_t read_format(std::string_view text, size_t at, Format& f, size_t max_output) {
    // The colon tells flags from operators: %- and %+ alone are arithmetic, so - and + count as
    // flags only after it.
    bool colon = at < text.size() && text[at] == ':';
    if (colon) ++at;
    for (; at < text.size(); ++at) {
        char c = text[at];
        if (c == '#') f.alternate = true;
        else if (c == ' ') f.space = true;
        else if (colon && c == '-') f.left = true;
        else if (colon && c == '+') f.plus = true;
        else break;
    }
    if (at < text.size() && text[at] == '0') {
        f.zeros = true;
        ++at;
    }
    auto digits = [&](size_t& value) {
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            value = value * 10 + static_cast<size_t>(text[at] - '0');
            // Checked after each digit, so a long run of digits is refused before value can
            // overflow. With a limit of 64, %100d fails at its third digit.
            if (value > max_output) return false;
        }
        return true;
    };
    if (!digits(f.width)) return 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        size_t precision = 0;
        if (!digits(precision)) return 0;
        f.precision = static_cast<int>(precision);
    }
    if (at >= text.size()) return 0;
    char c = text[at];
    if (c != 'd' && c != 'o' && c != 'x' && c != 'X') return 0;
    f.conversion = c;
    return at + 1;
}

std::string formatted(const Format& f, int32_t value) {
    std::string sign, prefix, digits;
    // Octal and hex show the bit pattern, so -1 with %x gives ffffffff; only %d splits off a sign.
    uint32_t magnitude = static_cast<uint32_t>(value);
    if (f.conversion == 'd') {
        if (value < 0) {
            sign = "-";
            // Negated as unsigned because INT_MIN has no positive 32-bit counterpart; this gives
            // 2147483648.
            magnitude = 0u - magnitude;
        } else if (f.plus) {
            sign = "+";
        } else if (f.space) {
            sign = " ";
        }
    }
    const uint32_t base = f.conversion == 'o' ? 8 : f.conversion == 'd' ? 10 : 16;
    const char* symbols = f.conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    for (uint32_t m = magnitude; m != 0; m /= base) digits.insert(digits.begin(), symbols[m % base]);
    // The loop yields no digits for 0. As in printf, 0 prints as "0" unless the precision is 0,
    // when it prints as nothing.
    if (digits.empty() && f.precision != 0) digits = "0";
    if (f.precision > 0 && digits.size() < static_cast<size_t>(f.precision))
        digits.insert(0, static_cast<size_t>(f.precision) - digits.size(), '0');
    if (f.alternate && f.conversion == 'o' && digits[0] != '0') digits.insert(0, "0");
    if (f.alternate && (f.conversion == 'x' || f.conversion == 'X') && magnitude != 0)
        prefix = f.conversion == 'x' ? "0x" : "0X";
    size_t length = sign.size() + prefix.size() + digits.size();
    if (length >= f.width) return sign + prefix + digits;
    size_t pad = f.width - length;
    if (f.left) return sign + prefix + digits + std::string(pad, ' ');
    // Zeros go between sign and digits: %05d of -42 has length 3, pad 2, and gives -0042. A
    // precision turns zero padding off, and left alignment has already won above.
    if (f.zeros && f.precision < 0) return sign + prefix + std::string(pad, '0') + digits;
    return std::string(pad, ' ') + sign + prefix + digits;
}

// From text[at], past the code that ends a skipped part: %e or %; of the
// conditional the skip began in (else_too: %e counts), or the end.
size_t skip_conditional(std::string_view text, size_t at, bool else_too) {
    // Counts conditionals opened inside the skipped part, so their %e and %; are not taken for the
    // outer one's. Codes here are stepped over, not checked: a %s in a skipped branch does not
    // fail the expansion.
    int level = 0;
    while (at < text.size()) {
        if (text[at] != '%') {
            ++at;
            continue;
        }
        if (at + 1 >= text.size()) return text.size();
        char c = text[at + 1];
        if (c == '\'') {  // %'c': the character may be any
            at += 4;
        } else if (c == '{') {
            size_t close = text.find('}', at);
            at = close == std::string_view::npos ? text.size() : close + 1;
        } else if (c == 'p' || c == 'P' || c == 'g') {
            at += 3;
        } else {
            at += 2;
            if (c == '?') ++level;
            if (c == ';' && level-- == 0) return at;
            if (c == 'e' && else_too && level == 0) return at;
        }
    }
    return text.size();
}

}  // namespace

// For example, ESC[%i%p1%d;%p2%dH with 4 and 9: %i makes them 5 and 10, each is pushed and
// printed, and the result is ESC[5;10H.
std::optional<std::string> terminfo_expand(std::string_view cap, std::initializer_list<int> parameters,
                                           size_t max_output) {
    std::array<int32_t, 9> params{};
    size_t count = 0;
    for (int p : parameters)
        if (count < params.size()) params[count++] = p;
    std::array<int32_t, 52> variables{};
    std::array<int32_t, terminfo_stack_depth> stack{};
    size_t depth = 0;
    bool overflow = false;
    auto push = [&](int32_t v) {
        if (depth == stack.size()) {
            // The value is dropped and only noted here; the main loop or the final check then
            // gives up the whole expansion.
            overflow = true;
        } else {
            stack[depth++] = v;
        }
    };
    auto pop = [&]() -> int32_t { return depth == 0 ? 0 : stack[--depth]; };

    std::string out;
    size_t at = 0;
    while (at < cap.size()) {
        if (out.size() > max_output || overflow) return std::nullopt;
        char c = cap[at++];
        if (c != '%') {
            out += c;
            continue;
        }
        if (at >= cap.size()) return std::nullopt;
        c = cap[at++];
        switch (c) {
        case '%': out += '%'; break;
        case 'c': {
            // A NUL goes out as 80h, as the compiled entries write it.
            auto byte = static_cast<uint8_t>(pop());
            // Only the low eight bits count, so 256 also goes out as 80h.
            out += static_cast<char>(byte == 0 ? 0x80 : byte);
            break;
        }
        case 'p':
            // A digit above the number of parameters given fails here, which also keeps the index
            // inside params.
            if (at >= cap.size() || cap[at] < '1' || static_cast<size_t>(cap[at] - '0') > count) return std::nullopt;
            push(params[static_cast<size_t>(cap[at++] - '1')]);
            break;
        case 'P':
        case 'g': {
            int v = at < cap.size() ? variable_index(cap[at]) : -1;
            if (v < 0) return std::nullopt;
            ++at;
            if (c == 'P') {
                variables[static_cast<size_t>(v)] = pop();
            } else {
                push(variables[static_cast<size_t>(v)]);
            }
            break;
        }
        case '\'':
            if (at + 1 >= cap.size() || cap[at + 1] != '\'') return std::nullopt;
            push(static_cast<unsigned char>(cap[at]));
            at += 2;
            break;
        case '{': {
            int64_t value = 0;
            size_t start = at;
            for (; at < cap.size() && cap[at] >= '0' && cap[at] <= '9'; ++at) {
                value = value * 10 + (cap[at] - '0');
                if (value > INT32_MAX) return std::nullopt;
            }
            // Refuses an empty %{} and a sign: literals are never negative.
            if (at == start || at >= cap.size() || cap[at] != '}') return std::nullopt;
            ++at;
            push(static_cast<int32_t>(value));
            break;
        }
        case 'i':
            // The change lasts for the rest of the string, so only a %p1 or %p2 after this code
            // sees it.
            params[0] = wrap(int64_t{params[0]} + 1);
            params[1] = wrap(int64_t{params[1]} + 1);
            break;
        case '!': push(pop() == 0); break;
        case '~': push(~pop()); break;
        case '?':
        case ';': break;
        case 't':
            // A zero condition resumes after the matching %e, or after %; when there is no else.
            // That else part may hold another condition and %t, which makes an else-if chain.
            if (pop() == 0) at = skip_conditional(cap, at, true);
            break;
        // Reached only by running off the end of a taken branch, so everything up to the matching
        // %; is passed over, further %e included.
        case 'e': at = skip_conditional(cap, at, false); break;
        default:
            if (is_binary(c)) {
                // The right operand was pushed last and comes off first: %p1%{8}%- is the
                // parameter minus 8.
                int32_t b = pop();
                int32_t a = pop();
                push(binary(c, a, b));
                break;
            }
            Format format;
            // Starts one back because c, already consumed, may be the format's first flag, digit
            // or conversion.
            size_t end = read_format(cap, at - 1, format, max_output);
            if (end == 0) return std::nullopt;  // also %s and %l: no string arguments here
            at = end;
            out += formatted(format, pop());
            break;
        }
    }
    // The check at the top of the loop does not see what the last code did, so it is repeated
    // here.
    if (out.size() > max_output || overflow) return std::nullopt;
    return out;
}
