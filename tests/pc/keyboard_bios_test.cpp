/*
 * Puts keys into a scripted host's queue and reads them back through INT 16h, to check that
 * functions 00h and 01h translate or drop the codes that function 10h returns unchanged. The
 * fixture ties the BIOS to a memory and a host of its own and powers it on before the test. Each
 * key is followed by Enter, which shows whether the key was delivered or passed over.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pc/keyboard_bios.h"
#include "pc/memory.h"
#include "host/scripted_host.h"

namespace {

class KeyboardBiosTest : public ::testing::Test {
protected:
    PcMemory memory;
    ScriptedHost host;
    KeyboardBios bios{memory, host};

    void SetUp() override { bios.power_on(); }

    // The zero flag is clear when function 01h finds a key, so waiting is its inverse.
    uint16_t call(uint8_t function, bool* waiting = nullptr) {
        Registers regs;
        regs.set_ah(function);
        bios.interrupt16(regs);
        if (waiting) *waiting = !regs.zero;
        return regs.ax;
    }
};

// The keys an enhanced keyboard gives, as functions 10h and 00h read them:
// 00h gives the 84-key keyboard's codes and skips the keys it lacks.
TEST_F(KeyboardBiosTest, StandardFunctionsGiveTheOldKeyboardsCodes) {
    const struct {
        const char* key;
        uint16_t stored;
        bool skipped;  // by 00h and 01h
        uint16_t standard;
    } cases[] = {
        // key                stored  skipped 00h
        {"a",                 0x1E61, false,  0x1E61},
        {"F1",                0x3B00, false,  0x3B00},
        {"grey Left",         0x4BE0, false,  0x4B00},
        {"grey Ctrl-End",     0x75E0, false,  0x7500},
        {"keypad Enter",      0xE00D, false,  0x1C0D},
        {"keypad Ctrl-Enter", 0xE00A, false,  0x1C0A},
        {"keypad /",          0xE02F, false,  0x352F},
        {"Alt-224 (alpha)",   0x00E0, false,  0x00E0},
        {"Alt-240",           0x00F0, false,  0x00F0},
        {"Ctrl-Break",        0x0000, false,  0x0000},
        {"keypad 5",          0x4CF0, true,   0},
        {"F11",               0x8500, true,   0},
        {"Ctrl-Up",           0x8DE0, true,   0},
    };
    constexpr uint16_t enter = 0x1C0D;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        host.type(c.stored);
        host.type(enter);
        EXPECT_EQ(call(0x10), c.stored) << "10h: as stored";
        EXPECT_EQ(call(0x10), enter);

        host.type(c.stored);
        host.type(enter);
        uint16_t first = c.skipped ? enter : c.standard;
        bool waiting = false;
        // 01h looks without taking, so 00h must then return the same key. For F11 both give Enter,
        // as 8500h has been passed over.
        EXPECT_EQ(call(0x01, &waiting), first);
        EXPECT_TRUE(waiting);
        EXPECT_EQ(call(0x00), first);
        if (!c.skipped) {
            EXPECT_EQ(call(0x00), enter);
        }
        // A skipped key has to leave the queue too, or the next case would read it.
        EXPECT_TRUE(host.keys.empty());
    }
}

}  // namespace
