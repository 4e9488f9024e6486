// Line entry inside the whole program: Break and the end of redirected
// input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue/conversion_dialogue.h"
#include "support/program_run.h"

namespace {

// The bits of 45 in single precision, 1.40625 x 2^5. The first answer in these tests is 45, so
// finding it stored shows that an entry accepted before the run broke off is kept.
constexpr uint32_t forty_five = 0x42340000;

TEST(LineEntryBreak, EndsTheProgramAfterTheWholeTypedText) {
    const struct {
        const char* why;
        // The key word as the BIOS gives it, scan code in the high byte and character in the low
        // one. Ctrl-Break arrives as zero in both.
        uint16_t key;
    } cases[] = {{"Ctrl-C", 0x2E03}, {"Ctrl-Break", 0x0000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ProgramRun run;
        // The first line answers the degrees prompt; 123 is left without Enter, so Break finds an
        // entry still being edited.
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
    // The literal is split after \x1d and \x03 because a hexadecimal escape takes all the hex
    // digits that follow it. The entry runs 12, cursor left onto the 2, 3 typed over it, giving
    // 13; then 03h breaks off.
    run.host.input = "45\r12\x1d" "3\x03" "99\r";
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(run.row_text(11), "          Minutos..... 13*Break*") << run.screen_dump();
    EXPECT_EQ(run.row_text(12), "") << "no exit prompt with redirected input";
    EXPECT_EQ(dialogue_variables().degrees.bits, forty_five);
    EXPECT_EQ(dialogue_variables().minutes.bits, 0u);
    // Three bytes for 45 and its Enter, then 1, 2, 1Dh, 3 and 03h make eight. The 99 and its Enter
    // stay unread.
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
        // The cursor now stands before both characters, so Break has to pass the 1 and the FFh
        // before its own text. An FFh taking two cells would push *Break* one column to the right.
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
        // The file has the prompt and the Break text with no 123 between them, since the typed
        // text was echoed to the screen.
        EXPECT_NE(run.host.output.find("          Minutos..... *Break*"), std::string::npos) << run.host.output;
        // Row 2, because the echo of 45 and its line end used row 1; the prompts take no room on
        // the screen.
        EXPECT_EQ(run.row_text(2), "123") << run.screen_dump();
    }
    {
        SCOPED_TRACE("both redirected, input runs out");
        ProgramRun run;
        run.host.input_kind = HandleKind::File;
        run.host.output_kind = HandleKind::File;
        run.host.input = "45\r12\x0b";  // Ctrl-K: the cursor to the start
        run.run();
        // Nothing is echoed here, so moving to the end of the entry writes no tail and the line
        // end follows the prompt directly.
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

}  // namespace
