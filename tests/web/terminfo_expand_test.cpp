// The page's build has no terminfo library and expands the renderer's
// parameterised strings itself: it must give the library's bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/terminal_renderer.h"
#include "host/web_terminfo.h"

// Last: its capability macros would rename the program's fields.
#include <term.h>

namespace {

struct Case {
    std::string format;
    std::vector<int> arguments;
};

std::string library(const std::string& format, const std::vector<int>& a) {
    auto at = [&](size_t i) { return i < a.size() ? a[i] : 0; };
    // The call is variadic and gets all nine parameters as ints, missing ones as 0. Returning a
    // string copies the result out before the library reuses its buffer.
    return tiparm(format.c_str(), at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8));
}

std::string ours(const std::string& format, const std::vector<int>& a) {
    // Zero-filled like the library's side, so a format reading a parameter that was not given sees
    // 0 in both. At most nine arguments fit.
    std::array<long, 9> parameters{};
    for (size_t i = 0; i < a.size(); ++i) parameters[i] = a[i];
    return terminfo_expand(format.c_str(), parameters);
}

TEST(WebTerminfo, ExpandsAsTheTerminfoLibraryDoes) {
    const TerminalCaps xterm = TerminalCaps::xterm();
    std::vector<Case> cases;
    for (int row : {0, 9, 24, 49, 199})
        for (int column : {0, 1, 79, 131}) {
            cases.push_back({xterm.cup, {row, column}});
            cases.push_back({xterm.csr, {row, column}});
        }
    // Steps of three run from 0 to 255 and still land below 8, from 8 to 15 and above, where
    // colour strings commonly change form.
    for (int colour = 0; colour < 256; colour += 3) {
        cases.push_back({xterm.setaf, {colour}});
        cases.push_back({xterm.setab, {colour}});
    }
    for (int style = 0; style <= 6; ++style) cases.push_back({xterm.cursor_style, {style}});
    // Forms other entries have: printf conversions, %c, constants,
    // variables, nested and chained conditions, arithmetic.
    const std::vector<std::string> forms = {
        "\x1b[%p1%03d;%p2%2dH",  "%p1%x|%p1%X|%p1%o|%p1%:-4d|",     "\x1b=%p1%' '%+%c%p2%' '%+%c",
        "%p1%Pa%p2%Pb%ga%gb%*%d", "%p1%PA%gA%{3}%/%d,%gA%{3}%m%d", "%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m",
        "%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%ethree%;", "%?%p1%?%p2%tboth%enot2%;%eno1%;", "%p1%{5}%>%d%p1%{5}%<%d%p1%!%d",
        "%p1%p2%&%d %p1%p2%|%d %p1%p2%^%d %p1%~%d",  "%p1%p2%A%d%p1%p2%O%d", "100%%%p1%d",
    };
    // The first values straddle the limits in the conditions: the colour form gives 37m for 7, 90m
    // for 8, 97m for 15 and 38;5;16m for 16. Forms with variables set them before reading them, so
    // no case depends on an earlier one.
    for (const std::string& form : forms)
        for (int a : {0, 1, 2, 7, 8, 15, 16, 200})
            for (int b : {0, 3, 255}) cases.push_back({form, {a, b}});
    for (const Case& c : cases) {
        std::vector<int> arguments = c.arguments;
        EXPECT_EQ(ours(c.format, arguments), library(c.format, arguments))
            << "format " << testing::PrintToString(c.format) << " with " << testing::PrintToString(arguments);
    }
}

TEST(WebTerminfo, CountsTheParametersRead) {
    EXPECT_EQ(terminfo_parameter_count(TerminalCaps::xterm().cup.c_str()), 2);
    EXPECT_EQ(terminfo_parameter_count(TerminalCaps::xterm().setaf.c_str()), 1);
    EXPECT_EQ(terminfo_parameter_count("\x1b[H"), 0);
    // The highest parameter number counts, not the number of reads: a single %p9 gives 9. %% is a
    // literal percent sign, so the p1 after it is plain text.
    EXPECT_EQ(terminfo_parameter_count("%p9%d%%p1"), 9);
}

}  // namespace
