#include "host/charset/terminal_cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TerminalCharset latin1() {
    TerminalCharset set;
    set.utf8 = false;
    for (char32_t c = 0xA0; c <= 0xFF; ++c) set.upper[c - 0x80] = c;
    return set;
}

TerminalCharset ascii() {
    TerminalCharset set;
    set.utf8 = false;
    return set;
}

const std::string xterm_acsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

std::string acs(char c) { return std::string("\x1b(0") + c + "\x1b(B"; }

// What goes out for a cell byte in each character set: the set's own byte,
// else the line-drawing set's (with an entry that has one), else the
// ASCII stand-in; UTF-8 as ever.
TEST(Glyphs, EachSetShowsWhatItHasAndStandsInForTheRest) {
    struct Case {
        uint8_t byte;
        std::string latin1, latin1_lines, ascii, ascii_lines, utf8;
    };
    const Case cases[] = {
        {0x41, "A", "A", "A", "A", "A"},
        {0x01, "o", "o", "o", "o", "☺"},
        {0x04, "*", acs('`'), "*", acs('`'), "♦"},
        {0x82, "\xe9", "\xe9", "e", "e", "é"},
        {0x9C, "\xa3", "\xa3", "L", acs('}'), "£"},
        {0xC4, "-", acs('q'), "-", acs('q'), "─"},
        {0xC9, "+", acs('l'), "+", acs('l'), "╔"},
        {0xB3, "|", acs('x'), "|", acs('x'), "│"},
        {0xDB, "#", "#", "#", "#", "█"},  // xterm's entry has no block (0) nor arrows
        {0xDC, "#", "#", "#", "#", "▄"},
        {0xF8, "\xb0", "\xb0", "o", acs('f'), "°"},
        {0xE1, "\xdf", "\xdf", "B", "B", "ß"},
        {0xE3, "p", acs('{'), "p", acs('{'), "π"},
        {0x1A, ">", ">", ">", ">", "→"},
        {0x00, " ", " ", " ", " ", " "},
        {0xFF, "\xa0", "\xa0", " ", " ", "\u00a0"},
    };
    const auto plain_latin1 = glyphs_for(latin1(), "", "", "");
    const auto lined_latin1 = glyphs_for(latin1(), xterm_acsc, "\x1b(0", "\x1b(B");
    const auto plain_ascii = glyphs_for(ascii(), "", "", "");
    const auto lined_ascii = glyphs_for(ascii(), xterm_acsc, "\x1b(0", "\x1b(B");
    const auto utf8 = glyphs_for(TerminalCharset{}, xterm_acsc, "\x1b(0", "\x1b(B");
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(plain_latin1[c.byte], c.latin1);
        EXPECT_EQ(lined_latin1[c.byte], c.latin1_lines);
        EXPECT_EQ(plain_ascii[c.byte], c.ascii);
        EXPECT_EQ(lined_ascii[c.byte], c.ascii_lines);
        EXPECT_EQ(utf8[c.byte], c.utf8);
    }
}

// Outside UTF-8 no glyph holds a byte the terminal takes as a control (C0,
// DEL, C1), but for the Esc of the line-drawing switches; a set switched
// to by SO (shown as line drawing only after enacs) is not used.
TEST(Glyphs, NoGlyphIsAControl) {
    for (const auto& glyphs : {glyphs_for(latin1(), xterm_acsc, "\x1b(0", "\x1b(B"), glyphs_for(ascii(), "", "", ""),
                               glyphs_for(ascii(), xterm_acsc, "\x0e", "\x0f")}) {
        for (int byte = 0; byte < 256; ++byte) {
            std::string text = glyphs[static_cast<size_t>(byte)];
            if (text.rfind("\x1b(0", 0) == 0 && text.size() == 7) text = text.substr(3, 1);
            ASSERT_EQ(text.size(), 1u) << byte;
            auto b = static_cast<uint8_t>(text[0]);
            EXPECT_TRUE((b >= 0x20 && b < 0x7F) || b >= 0xA0) << byte << " gives " << static_cast<int>(b);
        }
    }
}

// A locale whose name says UTF-8 is UTF-8 in every spelling, whether or
// not the machine has it (the static program's C library reads no locale
// for this); other names are the C library's, ASCII when it has none.
TEST(Glyphs, TheLocaleNamesTheSet) {
    struct Case {
        const char* name;
        bool utf8;
    };
    // clang-format off
    const Case cases[] = {
    //   name                      utf8
        {"C.UTF-8",                true},
        {"C.utf8",                 true},
        {"en_US.UTF-8",            true},
        {"xx_YY.utf8",             true},
        {"de_DE.UTF8@euro",        true},
        {"sr_RS.Utf-8@latin",      true},
        {"C",                      false},
        {"POSIX",                  false},
        {"no_SUCH.locale",         false},
        {"xx_YY.UTF-16",           false},
        {"xx_YY@utf8",             false},  // a modifier, no codeset
    };
    // clang-format on
    for (const Case& c : cases) {
        TerminalCharset set = charset_of_locale(c.name);
        EXPECT_EQ(set.utf8, c.utf8) << c.name;
        if (c.utf8) continue;
        for (char32_t code : set.upper) EXPECT_EQ(code, 0u) << c.name << ": ASCII has no bytes above 7Fh";
    }
}

// LC_ALL over LC_CTYPE over LANG; one set empty counts as not set.
TEST(Glyphs, TheLocaleOfCharactersIsTheFirstSet) {
    struct Case {
        const char* lc_all;
        const char* lc_ctype;
        const char* lang;
        const char* name;
    };
    // clang-format off
    const Case cases[] = {
    //   LC_ALL          LC_CTYPE        LANG            name
        {nullptr,        nullptr,        nullptr,        "C"},
        {"",             "",             "",             "C"},
        {nullptr,        nullptr,        "C.UTF-8",      "C.UTF-8"},
        {nullptr,        "en_US.UTF-8",  "C",            "en_US.UTF-8"},
        {"",             "POSIX",        "C.UTF-8",      "POSIX"},
        {"C",            "en_US.UTF-8",  "C.UTF-8",      "C"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(ctype_locale_name(c.lc_all, c.lc_ctype, c.lang), c.name) << c.name;
}

}  // namespace
