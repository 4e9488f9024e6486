// How the dialogue ends when it does not end normally: an overflow in the
// formula, Break, and redirected input that runs out.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/program_run.h"

namespace {

// Queues the keys of one entry and its Enter; the tests call it before run(), in the order of the
// prompts.
void type_line(ProgramRun& run, const std::string& text) {
    run.host.type_text(text);
    run.host.type(0x1C0D);
}

const char overflow_report[] = "Overflow in module DMSCONV1 at address 1010:00F4";

TEST(DialogueEnds, OverflowOnTheConsoleReportsThenWaitsForANewKey) {
    ProgramRun run;
    // 3.4E38 lies just under the largest Single, about 3.4028E38, so each entry is valid by
    // itself; a sixtieth of it, 5.67E36, added to it is already too much.
    type_line(run, "3.4E38");
    type_line(run, "3.4E38");
    type_line(run, "0");
    run.host.type('x');  // typed before the prompt: does not end its wait
    run.host.type_while_waiting(0x1C0D);
    EXPECT_EQ(run.run(), 0);
    EXPECT_TRUE(run.host.keys.empty()) << "the wait took the key typed during it";
    EXPECT_EQ(run.row_text(12), "          Segundos.... 0");
    EXPECT_EQ(run.row_text(15), "");
    EXPECT_EQ(run.row_text(16), overflow_report) << run.screen_dump();
    EXPECT_EQ(run.row_text(17), "");
    EXPECT_EQ(run.row_text(18), "Hit any key to return to system");
    EXPECT_EQ(run.cursor_row(), 19);
    for (int row = 19; row <= 24; ++row) EXPECT_EQ(run.row_text(row), "") << "no result label: row " << row;
}

TEST(DialogueEnds, OverflowWithARedirectedStreamHasNoPrompt) {
    // The leading CR LF is the last of four between the seconds in row 12 and the report, which
    // puts it in row 16 as on the console.
    const std::string report = std::string("\r\n") + overflow_report + "\r\n";
    const std::string entries = "3.4E38\r\n3.4E38\r\n0\r\n";
    const struct {
        HandleKind input, output;
        std::string expected_tail;  // of what handle 1 received
    } cases[] = {
        {HandleKind::File, HandleKind::File, "          Segundos.... 0\r\n\r\n\r\n" + report},
        {HandleKind::Console, HandleKind::File, "          Segundos.... 0\r\n\r\n\r\n" + report},
        {HandleKind::File, HandleKind::Console, ""},
    };
    for (const auto& c : cases) {
        ProgramRun run;
        run.host.input_kind = c.input;
        run.host.output_kind = c.output;
        run.host.input = entries;
        for (const char* line : {"3.4E38", "3.4E38", "0"}) type_line(run, line);
        EXPECT_EQ(run.run(), 0) << "no wait: the script has no key for one";
        if (c.output == HandleKind::File) {
            // Stops here on output shorter than the tail, since the unsigned subtraction below
            // would wrap and substr would throw.
            ASSERT_GE(run.host.output.size(), c.expected_tail.size());
            EXPECT_EQ(run.host.output.substr(run.host.output.size() - c.expected_tail.size()), c.expected_tail);
            EXPECT_EQ(run.host.output.find("Hit any key"), std::string::npos);
        } else {
            // With only the input redirected the report keeps its console row, but row 18, where
            // the prompt would be, stays blank.
            EXPECT_EQ(run.row_text(16), overflow_report) << run.screen_dump();
            EXPECT_EQ(run.row_text(18), "");
        }
    }
}

TEST(DialogueEnds, RedirectedInputWithOnlyTheDegrees) {
    ProgramRun run;
    run.host.input_kind = HandleKind::File;
    // One line answers the degrees; the read for the minutes in row 11 finds nothing, and the
    // report takes the next row.
    run.host.input = "45\n";
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(run.row_text(11), "          Minutos.....");
    EXPECT_EQ(run.row_text(12), "Input past end of file in module DMSCONV1 at address 1010:00BA") << run.screen_dump();
    EXPECT_EQ(run.row_text(13), "") << "no exit prompt";
}

TEST(DialogueEnds, BreakByteInRedirectedInput) {
    ProgramRun run;
    run.host.input_kind = HandleKind::File;
    run.host.output_kind = HandleKind::File;
    // The break byte comes in the middle of the minutes, after a digit and with no line end. The
    // expected tail has *Break* straight after the prompt, so the 3 must not be echoed.
    run.host.input = "45\n3\x03";
    EXPECT_EQ(run.run(), 0);
    const std::string tail = "          Minutos..... *Break*";
    ASSERT_GE(run.host.output.size(), tail.size());
    EXPECT_EQ(run.host.output.substr(run.host.output.size() - tail.size()), tail) << run.host.output;
}

// A read that fails (EIO from a disk file) is a DOS critical error, which
// the program reports as a run-time error and ends.
TEST(DialogueEnds, FailingReadIsReportedAsADeviceError) {
    ProgramRun run;
    run.host.input_kind = HandleKind::File;
    run.host.input = "45\n";
    // The degrees still arrive; the read for the minutes fails, at the same address as when the
    // input runs out, and only the message differs.
    run.host.input_error = EIO;
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(run.row_text(12), "Device I/O error in module DMSCONV1 at address 1010:00BA") << run.screen_dump();
}

}  // namespace
