#include "host/terminfo/terminfo_expand.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>

namespace {

struct Case {
    const char* cap;
    std::initializer_list<int> parameters;
    std::optional<std::string> expected;  // none: not expandable
};

void expect_all(std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(terminfo_expand(c.cap, c.parameters), c.expected) << c.cap;
}

constexpr const char* xterm_setaf = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";

// The strings of real entries, and the output forms they use.
TEST(TerminfoExpansion, RealStringsGiveTheirSequences) {
    expect_all({
        {"\x1b[%i%p1%d;%p2%dH", {4, 9}, "\x1b[5;10H"},
        {"\x1b[%i%p1%d;%p2%dr", {0, 23}, "\x1b[1;24r"},
        {xterm_setaf, {3}, "\x1b[33m"},
        {xterm_setaf, {9}, "\x1b[91m"},
        {xterm_setaf, {200}, "\x1b[38;5;200m"},
        {"\x1b[%p1%d q", {4}, "\x1b[4 q"},
        {"\x1bY%p1%' '%+%c%p2%' '%+%c", {1, 2}, "\x1bY!\""},  // vt52: positions as characters
        {"\x1b&a%p2%2dc%p1%2dY", {3, 12}, "\x1b&a12c 3Y"},     // hp: columns first, widths
        {"%p1%c", {0}, "\x80"},                                // a NUL as entries write it
        {"%p1%02d|%p1%3d|%p1%:-3d|%p1%.3d|%p1%:+d|%p1% d", {7}, "07|  7|7  |007|+7| 7"},
        {"%p1%x %p1%X %p1%#x %p1%o %p1%#o", {255}, "ff FF 0xff 377 0377"},
        {"%p1%d %p1%x", {-5}, "-5 fffffffb"},
        {"100%%", {}, "100%"},
        {"\x1b[2J", {}, "\x1b[2J"},
    });
}

// Sums wrap at 32 bits; division and modulo by 0 and INT_MIN / -1 have a
// value (0, 0, INT_MIN) where the processor would trap.
TEST(TerminfoExpansion, ArithmeticIsDefinedForEveryOperand) {
    expect_all({
        {"\x1b[%i%p1%d;%p2%dH%{2147483647}%{1}%+%{0}%{1}%-%/", {0, 0}, "\x1b[1;1H"},
        {"%{2147483647}%{1}%+%{0}%{1}%-%/%d", {}, "-2147483648"},
        {"%{2147483647}%{1}%+%{0}%{1}%-%m%d", {}, "0"},
        {"%{2147483647}%{1}%+%d", {}, "-2147483648"},
        {"%{65536}%{65536}%*%d", {}, "0"},
        {"%p1%{0}%/%d", {7}, "0"},
        {"%p1%{0}%m%d", {7}, "0"},
        {"%p1%{3}%m%d %p1%{2}%/%d", {-7}, "-1 -3"},
        {"%p1%{3}%-%d", {1}, "-2"},
        {"%i%p1%d", {2147483647}, "-2147483648"},
        {"%p1%d", {-2147483647 - 1}, "-2147483648"},
        {"%p1%!%d %p1%~%d %p1%{6}%&%d %p1%{6}%|%d %p1%{6}%^%d", {3}, "0 -4 2 7 5"},
        {"%p1%p2%A%d %p1%p2%O%d %p1%p2%=%d %p1%p2%<%d %p1%p2%>%d", {0, 2}, "0 1 0 1 0"},
    });
}

TEST(TerminfoExpansion, ConditionalsChooseTheirBranch) {
    constexpr const char* chain = "%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%eother%;";
    constexpr const char* nested = "%?%p1%t%?%p2%tA%eB%;%eC%;!";
    constexpr const char* quoted = "%?%p1%t%';'%c%e-%;";  // a ; that ends nothing
    expect_all({
        {chain, {1}, "one"}, {chain, {2}, "two"}, {chain, {3}, "other"},
        {nested, {1, 1}, "A!"}, {nested, {1, 0}, "B!"}, {nested, {0, 1}, "C!"},
        {quoted, {1}, ";"}, {quoted, {0}, "-"},
        {"%?%p1%tyes%;.", {0}, "."},
    });
}

// Variables start at 0 on each expansion; an empty stack gives 0.
TEST(TerminfoExpansion, VariablesAndStackStartAtZero) {
    expect_all({
        {"%p1%Pa%ga%ga%+%d", {4}, "8"},
        {"%p1%PZ%gZ%d", {9}, "9"},
        {"%ga%d%gZ%d", {}, "00"},
        {"%d%c", {}, "0\x80"},
    });
}

// The program passes numbers only, and no more than a string is taken for:
// %s and %l read a string argument (a number taken for a string read
// memory at address 1), and a parameter beyond those given means the
// string is for another use. Codes that look like them are not them.
TEST(TerminfoExpansion, StringArgumentsAndParametersBeyondThoseGivenAreRefused) {
    expect_all({
        {"\x1b[%i%p1%d;%p2%dH", {0, 0}, "\x1b[1;1H"},
        {"\x1b[%p1%s;%p2%dH", {0, 0}, std::nullopt},
        {"\x1b[%p1%l%d", {1}, std::nullopt},            // the length of a string
        {"\x1b[%p1%:-10s", {1}, std::nullopt},          // %s with flags and a width
        {"\x1b[%p1%5.2s", {1}, std::nullopt},
        {"\x1b[%p3%d", {1, 2}, std::nullopt},           // more parameters than passed
        {"%p9%d", {1, 2}, std::nullopt},
        {"%p1%d", {}, std::nullopt},                   // a string sent as it stands reads none
        {"%'s'%c%p1%d", {1}, "s1"},                    // the character constant s
        {"%p1%Ps%gs%d", {1}, "1"},                     // a variable named s
        {"100%%s", {}, "100%s"},                       // a literal percent sign
        {"%p1%:-3d|", {1}, "1  |"},
    });
}

// What cannot be expanded gives nothing rather than a guess: malformed
// codes, string arguments, a stack or an output beyond its bound.
TEST(TerminfoExpansion, WhatCannotBeExpandedGivesNothing) {
    std::string deep, deepest;
    for (size_t i = 0; i < terminfo_stack_depth; ++i) deep += "%{1}";
    deepest = deep + "%{1}";
    const std::string widest = "%p1%" + std::to_string(terminfo_max_output) + "d";
    expect_all({
        {"%p1%s", {1}, std::nullopt},
        {"%p1%l%d", {1}, std::nullopt},
        {"%p0%d", {1}, std::nullopt},
        {"%pa", {1}, std::nullopt},
        {"%{12", {}, std::nullopt},
        {"%{}", {}, std::nullopt},
        {"%{2147483648}", {}, std::nullopt},
        {"%'x", {}, std::nullopt},
        {"%P!", {}, std::nullopt},
        {"%q", {}, std::nullopt},
        {"abc%", {}, std::nullopt},
        {"%p1%:-5s", {1}, std::nullopt},
        {deep.c_str(), {}, ""},
        {deepest.c_str(), {}, std::nullopt},
        {widest.c_str(), {1}, std::string(terminfo_max_output - 1, ' ') + "1"},
        {(widest + "x").c_str(), {1}, std::nullopt},
        {"%p1%65d", {1}, std::nullopt},
    });
}

}  // namespace
