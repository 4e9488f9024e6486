#include "host/terminfo/terminal_caps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/terminal/terminal_renderer.h"

namespace {

// vt100's terminfo asks for delays ("$<5>" after cup, "$<2>" after sgr0):
// written as they stand they showed as text on the screen.
TEST(TerminfoCaps, PaddingIsLeftOut) {
    for (const char* termtype : {"vt100", "vt220", "xterm-256color"}) {
        TerminalCaps caps = terminfo_caps(Terminfo::load(termtype), false);
        for (const std::string* cap : {&caps.cup, &caps.sgr0, &caps.clear, &caps.csr, &caps.ind})
            EXPECT_EQ(cap->find("$<"), std::string::npos) << termtype << ": " << *cap;
        EXPECT_NE(caps.cup.find("%p1%d"), std::string::npos) << termtype << ": the rest stays";
    }
}

// A terminal type's rules, with nothing of this process's environment.
bool no_variable(const char*) { return false; }
TerminalRules rules_of(const char* termtype) { return terminal_rules(termtype, no_variable); }

TEST(TerminfoCaps, EntriesGiveWhatTheyHaveAndNoMore) {
    // dumb has no cursor addressing: line mode, nothing to send.
    TerminalCaps dumb = terminfo_caps(Terminfo::load("dumb"), false);
    EXPECT_TRUE(dumb.cup.empty());
    EXPECT_TRUE(dumb.setaf.empty());
    EXPECT_TRUE(dumb.cursor_style.empty());
    EXPECT_TRUE(TerminalRenderer(dumb, 24, 80).line_mode());
    // vt100 has no colours and no cursor style; xterm's are not lent to it.
    TerminalCaps vt100 = terminfo_caps(Terminfo::load("vt100"), false);
    EXPECT_FALSE(vt100.cup.empty());
    EXPECT_TRUE(vt100.setaf.empty());
    EXPECT_TRUE(vt100.cursor_style.empty());
    // The Linux console and GNU screen do not take cursor styles.
    EXPECT_TRUE(terminfo_caps(Terminfo::load("linux"), false).cursor_style.empty());
    EXPECT_TRUE(terminfo_caps(Terminfo::load("screen"), false).cursor_style.empty());
    // xterm's entry has Se, a steady block that is not the user's shape:
    // by the xterm family's rule, the styles wait for the terminal's answer;
    // and an xterm entry without Ss takes them too.
    TerminalCaps xterm = terminfo_caps(Terminfo::load("xterm-256color"), false, rules_of("xterm-256color"));
    EXPECT_EQ(xterm.cursor_style, "\x1b[%p1%d q");
    EXPECT_EQ(xterm.cursor_style_reset, "");
    EXPECT_EQ(terminfo_caps(Terminfo::load("xterm"), false, rules_of("xterm")).cursor_style, "\x1b[%p1%d q");
    // tmux's rules: no styles, and erasing in the current background.
    TerminalCaps in_tmux = terminfo_caps(Terminfo::load("tmux-256color"), false, rules_of("tmux-256color"));
    EXPECT_TRUE(in_tmux.cursor_style.empty());
    EXPECT_TRUE(in_tmux.bce);
    EXPECT_FALSE(terminfo_caps(Terminfo::load("tmux-256color"), false).bce) << "its entry has no bce";
    // Another terminal's own entry with Ss and Se (tmux's, but for the rule
    // below): Se gives the shape back where the terminal does not tell it.
    TerminalCaps own = terminfo_caps(Terminfo::load("tmux-256color"), false);
    EXPECT_EQ(own.cursor_style, "\x1b[%p1%d q");
    EXPECT_EQ(own.cursor_style_reset, "\x1b[2 q");
    // The rules: tmux takes none (even with Ss in its entry); a drawn
    // cursor takes none either, and underlines with smul.
    TerminalRules tmux;
    tmux.no_cursor_shapes = true;
    EXPECT_TRUE(terminfo_caps(Terminfo::load("tmux-256color"), false, tmux).cursor_style.empty());
    EXPECT_TRUE(terminfo_caps(Terminfo::load("no-such-terminal-type"), false, tmux).cursor_style.empty());
    TerminalRules drawn;
    drawn.drawn_cursor = true;
    TerminalCaps rxvt = terminfo_caps(Terminfo::load("rxvt-unicode-256color"), false, drawn);
    EXPECT_TRUE(rxvt.drawn_cursor);
    EXPECT_EQ(rxvt.smul, "\x1b[4m");
    EXPECT_TRUE(terminfo_caps(Terminfo::load("xterm-256color"), false, drawn).cursor_style.empty());
    EXPECT_FALSE(terminfo_caps(Terminfo::load("rxvt-unicode-256color"), false).drawn_cursor);
    // A type with no entry gets xterm's strings.
    TerminalCaps unknown = terminfo_caps(Terminfo::load("no-such-terminal-type"), false);
    EXPECT_EQ(unknown.cup, TerminalCaps::xterm().cup);
    EXPECT_FALSE(TerminalRenderer(unknown, 24, 80).line_mode());
}

// Entries of our own (golden/terminfo/crafted.terminfo: a cup that takes strings; a
// csr, colours and cursor style that do), compiled with tic into a
// directory of their own.
class CraftedEntries : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(std::system("command -v tic > /dev/null 2>&1"), 0)
            << "tic is not installed (Debian package ncurses-bin; tools/setup installs it)";
        char pattern[] = "/tmp/dmsconv-terminfo-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::string tic = "tic -x -o '" + dir_ + "' '" DMSCONV_GOLDEN_DIR "/terminfo/crafted.terminfo' 2> /dev/null";
        ASSERT_EQ(std::system(tic.c_str()), 0);
        const char* old = std::getenv("TERMINFO");
        had_terminfo_ = old != nullptr;
        if (had_terminfo_) old_terminfo_ = old;
        setenv("TERMINFO", dir_.c_str(), 1);
    }
    void TearDown() override {
        if (had_terminfo_) {
            setenv("TERMINFO", old_terminfo_.c_str(), 1);
        } else {
            unsetenv("TERMINFO");
        }
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    std::string dir_, old_terminfo_;
    bool had_terminfo_ = false;
};

// Drawing with the caps: a clear, coloured text, a scroll, the cursor in
// both shapes, the end. Under the sanitizers a string taken for a number
// shows as a fault.
std::string draw_with(const TerminalCaps& caps) {
    TerminalRenderer renderer(caps, 24, 80);
    ScreenImage image;
    image.cells.assign(80 * 25, 0x0720);
    image.cursor_shape = 0x0707;
    renderer.adopt(image);
    renderer.scrolled(ScrollEvent{0xB8000, 80, 0, 23, 0, 79, 0, 0x07});
    std::string out = renderer.present(image);
    for (int i = 0; i < 3; ++i) image.cells[static_cast<size_t>(23 * 80 + i)] = static_cast<uint16_t>('a' + i) | 0x1E00;
    image.cursor_row = 23;
    image.cursor_column = 3;
    out += renderer.present(image);
    renderer.scrolled(ScrollEvent{0xB8000, 80, 0, 23, 0, 79, 1, 0x07});
    image.cursor_shape = 0x0407;
    out += renderer.present(image);
    out += renderer.finish(image) + renderer.restore_sequence();
    return out;
}

TEST_F(CraftedEntries, StringParametersAreLeftOutAsMissing) {
    TerminalCaps strcup = terminfo_caps(Terminfo::load("dmsconv-strcup"), false);
    EXPECT_TRUE(strcup.cup.empty()) << "no usable cursor addressing: line mode";
    EXPECT_TRUE(strcup.setaf.empty());
    EXPECT_EQ(strcup.clear, "\x1b[H\x1b[2J") << "the entry's other strings stay";
    std::string lines = draw_with(strcup);
    EXPECT_EQ(lines.find('\x1b'), std::string::npos) << lines;
    EXPECT_NE(lines.find("abc"), std::string::npos) << lines;

    TerminalCaps strcolour = terminfo_caps(Terminfo::load("dmsconv-strcolour"), false);
    EXPECT_EQ(strcolour.cup, "\x1b[%i%p1%d;%p2%dH");
    EXPECT_TRUE(strcolour.csr.empty());
    EXPECT_TRUE(strcolour.setaf.empty());
    EXPECT_TRUE(strcolour.setab.empty());
    EXPECT_TRUE(strcolour.cursor_style.empty());
    EXPECT_TRUE(strcolour.cursor_style_reset.empty());
    std::string cells = draw_with(strcolour);
    EXPECT_NE(cells.find("\x1b[24;1Habc"), std::string::npos) << cells;
}

// What the end could not undo is not done: with an sgr0 too long for the
// restore sequence no colours, with no cnorm the cursor never hidden, with
// no rmkx no keypad mode, with no way back from Ss no cursor style.
TEST_F(CraftedEntries, WhatTheEndCannotUndoIsNotUsed) {
    TerminalCaps longsgr0 = terminfo_caps(Terminfo::load("dmsconv-longsgr0"), false);
    EXPECT_TRUE(longsgr0.sgr0.empty());
    EXPECT_TRUE(longsgr0.setaf.empty());
    EXPECT_TRUE(longsgr0.setab.empty());
    EXPECT_EQ(longsgr0.cnorm, "\x1b[?12l\x1b[?25h");
    EXPECT_EQ(longsgr0.civis, "\x1b[?25l");
    // The cursor hidden (the shape's start line bit 5), then the end.
    TerminalRenderer renderer(longsgr0, 24, 80);
    ScreenImage image;
    image.cells.assign(80 * 25, 0x1E41);
    image.cursor_shape = 0x2000;
    renderer.adopt(image);
    EXPECT_NE(renderer.present(image).find("\x1b[?25l"), std::string::npos);
    EXPECT_EQ(renderer.restore_sequence(), "\x1b[?25h") << "cnorm, which shows it (the blinking left alone)";

    TerminalCaps oneway = terminfo_caps(Terminfo::load("dmsconv-oneway"), false);
    EXPECT_EQ(oneway.setaf, "\x1b[3%p1%dm") << "sgr0 undoes it";
    EXPECT_TRUE(oneway.civis.empty());
    EXPECT_TRUE(oneway.smkx.empty());
    EXPECT_TRUE(oneway.cursor_style.empty());
}

// Every entry's restore sequence fits the room the signal handlers keep
// for it, however long the strings it is made of.
TEST_F(CraftedEntries, TheRestoreSequenceFitsItsRoom) {
    for (const char* termtype :
         {"dmsconv-longsgr0", "dmsconv-intmin", "dmsconv-strcolour", "xterm-256color", "vt100"}) {
        TerminalCaps caps = terminfo_caps(Terminfo::load(termtype), false);
        EXPECT_LE(caps.sgr0.size() + caps.cnorm.size() + caps.cursor_style_reset.size(),
                  3 * terminfo_restore_part_room) << termtype;
        TerminalRenderer renderer(caps, 24, 80);
        EXPECT_LE(renderer.restore_sequence().size(), terminfo_restore_bytes) << termtype;
    }
}

// A cup that moves the cursor to some of the program's positions but not
// to others (row 10 here, past its far corner's test) would leave text on
// the wrong rows: line mode instead.
TEST_F(CraftedEntries, ACupThatFailsAtARowTheProgramUsesGivesLineMode) {
    TerminalCaps holecup = terminfo_caps(Terminfo::load("dmsconv-holecup"), false);
    EXPECT_TRUE(holecup.cup.empty());
    EXPECT_TRUE(TerminalRenderer(holecup, 24, 80).line_mode());
    std::string lines = draw_with(holecup);
    EXPECT_EQ(lines.find('\x1b'), std::string::npos) << lines;
}

// A cup that ends dividing INT_MIN by -1 moves the cursor as its start says.
TEST_F(CraftedEntries, ACupWithAnOverflowingDivisionStillMoves) {
    TerminalCaps intmin = terminfo_caps(Terminfo::load("dmsconv-intmin"), false);
    EXPECT_FALSE(intmin.cup.empty());
    std::string cells = draw_with(intmin);
    EXPECT_NE(cells.find("\x1b[24;1H\x1b[33m\x1b[44mabc"), std::string::npos) << cells;
}

TEST(TerminfoLineDrawing, GivenWhereTheEntryHasAllThree) {
    TerminalLineDrawing vt100 = terminfo_line_drawing(Terminfo::load("vt100"));
    EXPECT_NE(vt100.acsc.find("qq"), std::string::npos) << vt100.acsc;
    EXPECT_EQ(vt100.smacs, "\x0e");
    EXPECT_EQ(vt100.rmacs, "\x0f");
    TerminalLineDrawing dumb = terminfo_line_drawing(Terminfo::load("dumb"));
    EXPECT_TRUE(dumb.acsc.empty() && dumb.smacs.empty() && dumb.rmacs.empty());
    EXPECT_TRUE(terminfo_line_drawing(Terminfo::load("no-such-terminal-type")).acsc.empty());
}

}  // namespace
