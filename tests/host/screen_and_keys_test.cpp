#include "host/terminal/screen_and_keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/scripted_host.h"
#include "pc/pc.h"

namespace {

// The module as the page's host makes it (xterm's forms, no terminfo),
// on a stand-in started in its usual mode.
class ScreenAndKeysTest : public testing::Test {
protected:
    ScriptedHost host;
    StandInPc pc{PcSettings{}, host};
    ScreenAndKeys screen;

    void SetUp() override {
        screen.open(std::make_unique<KeyDecoder>(""), std::make_unique<TerminalRenderer>(TerminalCaps::xterm(), 25, 80));
        screen.attach(pc);
    }

    std::vector<uint16_t> keys_for(const std::string& bytes) {
        screen.decoder().push(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        std::vector<uint16_t> keys;
        for (uint16_t code = 0; screen.next_key(code);) keys.push_back(code);
        return keys;
    }
};

// The decoder's queue is the one a key waits in: keys come out in the
// order typed; a character the PC cannot type gives none, and only the
// bell it owes the terminal (sent with the next present, and once).
TEST_F(ScreenAndKeysTest, KeysComeInOrderAndARefusedCharacterOwesOnlyTheBell) {
    struct Case {
        std::string bytes;
        std::vector<uint16_t> keys;
        bool bell;
    };
    const Case cases[] = {
        {"ab", {0x1E61, 0x3062}, false},
        {"a\xe2\x82\xac" "b", {0x1E61, 0x3062}, true},  // the euro sign: not in code page 437
        {"\xe2\x82\xac", {}, true},
        {"1\r", {0x0231, 0x1C0D}, false},
        {"", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(&c - cases));
        EXPECT_EQ(keys_for(c.bytes), c.keys);
        EXPECT_EQ(screen.owed(), c.bell);
        std::string frame = screen.frame();
        EXPECT_EQ(frame.find('\a') != std::string::npos, c.bell) << "the bell goes with the present";
        EXPECT_FALSE(screen.owed());
        EXPECT_EQ(screen.frame().find('\a'), std::string::npos) << "and only once";
    }
}

// Only a scroll of the page the terminal shows is the terminal's: another
// page's leaves it alone.
TEST_F(ScreenAndKeysTest, OnlyTheShownPageScrollsOnTheTerminal) {
    const uint32_t shown = pc.video().view().page_linear;
    ScrollEvent own{shown, 80, 0, 24, 0, 79, 1, 0x07};
    ScrollEvent other = own;
    other.page_linear = shown + 0x1000;
    EXPECT_TRUE(screen.shows(own));
    EXPECT_FALSE(screen.shows(other));
    pc.memory().set_word(shown + 160, 0x1E41);  // an 'A' the program wrote on the second row
    EXPECT_NE(screen.frame(), "");
    screen.scrolled(other);
    EXPECT_EQ(screen.frame(), "") << "nothing changed on the terminal";
    screen.scrolled(own);
    EXPECT_NE(screen.frame(), "") << "the terminal's own scroll";
}

// A resize is owed to the next present, which draws the screen again.
TEST_F(ScreenAndKeysTest, AResizeIsOwedAndRedrawsAtTheNextPresent) {
    pc.memory().set_word(pc.video().view().page_linear, 0x1E41);  // an 'A' the program wrote
    EXPECT_NE(screen.frame().find('A'), std::string::npos);
    EXPECT_EQ(screen.frame(), "");
    screen.resize(30, 100);
    EXPECT_TRUE(screen.owed());
    EXPECT_NE(screen.frame().find('A'), std::string::npos) << "drawn again";
    EXPECT_FALSE(screen.owed());
}

}  // namespace
