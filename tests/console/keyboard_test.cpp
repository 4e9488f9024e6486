// The keyboard: the BIOS key codes as editing keys, and the INT 16h calls
// the program makes for them.
#include <gtest/gtest.h>

#include <vector>

#include "console/keyboard_internal.h"
#include "dialogue/conversion_dialogue.h"
#include "support/program_run.h"

namespace {

// Enhanced keyboards mark the grey keys with E0h (and some with F0h) in AL.
TEST(KeyTranslation, EnhancedKeyboardMarksExtendedKeysWithE0hAndF0h) {
    const struct {
        uint16_t ax;
        bool enhanced;
        EditKey::Kind kind;
        uint8_t code;
    } cases[] = {
        {0x48E0, true, EditKey::Kind::EditingCode, 0x1E},   // grey Up
        {0x53E0, true, EditKey::Kind::EditingCode, 0x7F},   // grey Del
        {0x4BF0, true, EditKey::Kind::EditingCode, 0x1D},
        {0x48E0, false, EditKey::Kind::Character, 0xE0},
        {0x4BF0, false, EditKey::Kind::Character, 0xF0},
        {0x0000, true, EditKey::Kind::EditingCode, 0x03},   // Ctrl-Break
        {0x0000, false, EditKey::Kind::EditingCode, 0x03},
        {0x011B, true, EditKey::Kind::EditingCode, 0x15},   // Esc
    };
    for (const auto& c : cases) {
        KeyTranslation t = translate_bios_key(c.ax, c.enhanced);
        EXPECT_FALSE(t.discarded) << std::hex << c.ax;
        EXPECT_EQ(t.key, (EditKey{c.kind, c.code})) << std::hex << c.ax << " enhanced " << c.enhanced;
    }
    EXPECT_TRUE(translate_bios_key(0x8DE0, true).discarded) << "grey Ctrl-Up";
    EXPECT_TRUE(translate_bios_key(0x00FD, true).discarded);
}

// The program's INT 16h calls, seen through a vector pointing at a spy.
struct Int16Call {
    uint8_t function;
    bool key_waiting;  // for 01h/11h
};

std::vector<Int16Call> run_with_int16_spy(ProgramRun& run) {
    std::vector<Int16Call> calls;
    StandInPc& pc = run.machine();
    const FarPtr spy = {0xF123, 0x0000};
    pc.install_handler(spy, [&calls, &pc](Registers& regs) {
        uint8_t function = regs.ah();
        pc.keyboard().interrupt16(regs);
        calls.push_back({function, !regs.zero});
    });
    pc.memory().set_vector(0x16, spy);
    run.run();
    return calls;
}

TEST(KeyboardCalls, UsesTheEnhancedFunctionsWhenStartUpChoseThem) {
    const struct {
        bool enhanced;
        uint8_t check, read;
    } cases[] = {{true, 0x11, 0x10}, {false, 0x01, 0x00}};
    for (const auto& c : cases) {
        ProgramRun run;
        run.settings.enhanced_keyboard = c.enhanced;
        // Typed ahead: each key is found by the no-wait check and read at once.
        run.host.type_text("1\r2\r3\r\r");
        std::vector<Int16Call> calls = run_with_int16_spy(run);
        int reads = 0;
        for (size_t i = 0; i < calls.size(); ++i) {
            const Int16Call& call = calls[i];
            ASSERT_TRUE(call.function == c.check || call.function == c.read) << std::hex << int(call.function);
            if (call.function != c.read) continue;
            ++reads;
            ASSERT_GT(i, 0u);
            EXPECT_EQ(calls[i - 1].function, c.check) << "a read follows the check that found the key";
            EXPECT_TRUE(calls[i - 1].key_waiting);
        }
        EXPECT_EQ(reads, 7) << "each key read once, none lost";
        EXPECT_EQ(dialogue_variables().seconds.bits, 0x40400000u);
    }
}

// A key that counts as no key, found by the no-wait check, does not hold
// back the characters typed before it: they show while the editor waits.
TEST(KeyboardCalls, DiscardedKeyFoundWhileTypingIsDropped) {
    ProgramRun run;
    run.host.type_text("4");
    run.host.type(0x00FD);
    run.host.type(0x8D00);  // Ctrl-Up
    EXPECT_THROW(run.run(), ScriptExhausted);
    EXPECT_EQ(run.row_text(10), "          Grados...... 4");
    EXPECT_EQ(run.cursor_column(), 25);
    EXPECT_EQ(run.cursor_shape(), 0x0707);
    EXPECT_EQ(run.host.bells, 0u);
}

}  // namespace
