// Line entry inside the whole program: Break, the end of redirected input,
// and the keyboard BIOS calls it makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue/conversion_dialogue.h"
#include "support/program_run.h"

namespace {

constexpr uint32_t forty_five = 0x42340000;

TEST(LineEntryBreak, EndsTheProgramAfterTheWholeTypedText) {
    const struct {
        const char* why;
        uint16_t key;
    } cases[] = {{"Ctrl-C", 0x2E03}, {"Ctrl-Break", 0x0000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ProgramRun run;
        run.host.type_text("45\r123");
        run.host.type(0x4B00);  // Left, Left: Break moves to the end first
        run.host.type(0x4B00);
        run.host.type(c.key);
        run.host.type_while_waiting(0x1C0D);  // for the exit prompt
        EXPECT_EQ(run.run(), 0);
        EXPECT_EQ(run.row_text(10), "          Grados...... 45");
        EXPECT_EQ(run.row_text(11), "          Minutos..... 123*Break*") << run.screen_dump();
        EXPECT_EQ(dialogue_variables().degrees.bits, forty_five);
        EXPECT_EQ(dialogue_variables().minutes.bits, 0u) << "the broken entry changes nothing";
        EXPECT_EQ(run.row_text(12), "Hit any key to return to system") << run.screen_dump();
    }
}

TEST(LineEntryBreak, ByteOfRedirectedInputBreaksOff) {
    ProgramRun run;
    run.host.input_kind = HandleKind::File;
    run.host.input = "45\r12\x1d" "3\x03" "99\r";
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(run.row_text(11), "          Minutos..... 13*Break*") << run.screen_dump();
    EXPECT_EQ(run.row_text(12), "") << "no exit prompt with redirected input";
    EXPECT_EQ(dialogue_variables().degrees.bits, forty_five);
    EXPECT_EQ(dialogue_variables().minutes.bits, 0u);
    EXPECT_EQ(run.host.input_position, 8u) << "nothing read past the Break";
}

// Break and the end of input first bring the cursor to the end of the entry
// with the editor's own routing and glyphs, and only then leave editing: the
// tail goes where the echo went, and FFh is one cell.
TEST(LineEntryBreak, TailIsRewrittenWhereTheEchoGoes) {
    {
        ProgramRun run;
        run.host.type_text("45\r1");
        run.host.type(0x00FF);
        run.host.type(0x4700);  // Home
        run.host.type(0x2E03);
        run.host.type_while_waiting(0x1C0D);
        run.run();
        EXPECT_EQ(run.row_text(11), "          Minutos..... 1\xff*Break*");
    }
    {
        SCOPED_TRACE("only output redirected");
        ProgramRun run;
        run.host.output_kind = HandleKind::File;
        run.host.type_text("45\r123");
        run.host.type(0x4700);
        run.host.type(0x2E03);
        run.run();
        EXPECT_NE(run.host.output.find("          Minutos..... *Break*"), std::string::npos) << run.host.output;
        EXPECT_EQ(run.row_text(2), "123") << run.screen_dump();
    }
    {
        SCOPED_TRACE("both redirected, input runs out");
        ProgramRun run;
        run.host.input_kind = HandleKind::File;
        run.host.output_kind = HandleKind::File;
        run.host.input = "45\r12\x0b";  // Ctrl-K: the cursor to the start
        run.run();
        EXPECT_NE(run.host.output.find("          Minutos..... \r\n"), std::string::npos) << run.host.output;
        EXPECT_EQ(run.host.output.find("12"), std::string::npos) << run.host.output;
    }
}

TEST(LineEntryEndOfInput, EndsTheProgramWithInputPastEndOfFile) {
    ProgramRun run;
    run.host.input_kind = HandleKind::File;
    run.host.input = "45\r12";
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(run.row_text(11), "          Minutos..... 12") << "the partial line shows whole";
    EXPECT_NE(run.screen_dump().find("Input past end of file"), std::string::npos) << run.screen_dump();
    EXPECT_EQ(dialogue_variables().degrees.bits, forty_five);
    EXPECT_EQ(dialogue_variables().minutes.bits, 0u);
}

TEST(LineEntryEndOfInput, BothStreamsRedirectedWriteNoPartialLine) {
    ProgramRun run;
    run.host.input_kind = HandleKind::File;
    run.host.output_kind = HandleKind::File;
    run.host.input = "45\r12";
    EXPECT_EQ(run.run(), 0);
    const std::string& out = run.host.output;
    EXPECT_NE(out.find("          Grados...... 45\r\n          Minutos..... "), std::string::npos) << out;
    EXPECT_EQ(out.find("12"), std::string::npos) << "the unfinished entry is not written: " << out;
    EXPECT_NE(out.find("Input past end of file"), std::string::npos) << out;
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

TEST(LineEntryKeyboard, UsesTheEnhancedFunctionsWhenStartUpChoseThem) {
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
TEST(LineEntryKeyboard, DiscardedKeyFoundWhileTypingIsDropped) {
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
