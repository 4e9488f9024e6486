// The error report: its form for each kind of code, the message looked
// up for a key, the exit prompt and the fatal form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lifecycle/error_report.h"
#include "lifecycle/lifecycle.h"
#include "runtime/process.h"
#include "runtime/run_time_errors.h"
#include "support/console_fixture.h"

namespace {

// Only gives the suite its name; the host, screen and start-up helpers used below come from
// ConsoleFixture.
class ErrorReport : public ConsoleFixture {};

TEST_F(ErrorReport, ReportFormByCodeClass) {
    const struct {
        ErrorCode code;
        const char* report;
    } cases[] = {
        {6, "\r\nOverflow in module DMSCONV1 at address 1010:00F4\r\n"},
        {62, "\r\nInput past end of file in module DMSCONV1 at address 1010:00F4\r\n"},
        {1, "\r\nUnprintable error in module DMSCONV1 at address 1010:00F4\r\n"},
        {8, "\r\nUnprintable error in module DMSCONV1 at address 1010:00F4\r\n"},
        {255, "\r\nUnprintable error in module DMSCONV1 at address 1010:00F4\r\n"},
        {0x9400, "\r\nUnprintable errormodule DMSCONV1 at address 1010:00F4\r\n"},  // no " in "
        {0x9800, "\r\nRequires DOS 2.10 or later\r\n"},                            // no location
        {0x9802, "\r\nOut of memory\r\n"},
    };
    for (const auto& c : cases) {
        // Input stays on the console while output is redirected, so the report lands in
        // host.output byte for byte. Redirection also suppresses the exit prompt, which would
        // otherwise follow the text and need a key.
        start({false, true});
        // This offset is the one printed after the code segment: 0x00F4 gives "1010:00F4".
        note_call_site(0x00F4);
        EXPECT_EQ(run_to_exit([&] { raise_error(c.code); }), 0);
        EXPECT_EQ(host.output, c.report) << std::hex << c.code;
        EXPECT_EQ(recorded_error_code(), c.code);
        // The host outlives the loop pass, so text left here would be put in front of the next
        // case's report.
        host.output.clear();
    }
}

TEST_F(ErrorReport, KeyWithoutTextWritesUnprintableError) {
    // The plain key 1 and its table form 0x1001 both appear, so a missing text gives the same
    // fallback whichever way the key is spelled.
    const struct {
        ErrorCode key;
        const char* text;
    } cases[] = {
        {6, "Overflow"},       // an error number: looked up as 1006h
        {0x800D, "*Break*"},
        {1, "Unprintable error"},
        {0x1001, "Unprintable error"},
        {0x80FF, "Unprintable error"},
        {0xFFFF, "Unprintable error"},  // the end record's key
    };
    for (const auto& c : cases) {
        start({false, true});
        // Cleared after start() so that only what write_message sends is compared.
        host.output.clear();
        write_message(c.key);
        EXPECT_EQ(host.output, c.text) << std::hex << c.key;
    }
}

TEST_F(ErrorReport, ExitPromptWaitsForAKeyTypedAfterIt) {
    start();
    host.type('a');  // typed before the prompt: discarded
    host.type('b');
    // Delivered only once the program waits. If the prompt accepted 'a' or 'b' instead, this key
    // would be left over and the queue check below would fail.
    host.type_while_waiting(0x1C0D);
    note_call_site(0x00F4);
    EXPECT_EQ(run_to_exit([] { raise_error(6); }), 0);
    EXPECT_TRUE(host.keys.empty()) << "the wait took the key typed during it";
    EXPECT_GT(host.delayed_ms, 0u) << "a pause before the wait";
    EXPECT_EQ(row_text(2), "Overflow in module DMSCONV1 at address 1010:00F4");
    EXPECT_EQ(row_text(3), "");
    EXPECT_EQ(row_text(4), "Hit any key to return to system");
    // The report stands in row 2, row 3 stays empty, the prompt is in row 4, and the line end
    // after it leads to row 5.
    EXPECT_EQ(screen_state().cursor.row, 5) << "the cursor record followed each line end";
}

TEST_F(ErrorReport, NoExitPromptWhenEitherStreamIsRedirected) {
    for (ConsoleRedirection r : {ConsoleRedirection{true, false}, ConsoleRedirection{false, true},
                                 ConsoleRedirection{true, true}}) {
        start(r);
        EXPECT_EQ(run_to_exit([] { raise_error(6); }), 0);  // a wait would run out of script
        EXPECT_EQ(host.output.find("Hit any key"), std::string::npos);
        host.output.clear();
    }
}

TEST_F(ErrorReport, FatalFormEndsWith255AndNoPrompt) {
    start();
    // Neither stream is redirected, so the missing prompt comes from the fatal form itself. Code 3
    // is printed as R6003.
    EXPECT_EQ(run_to_exit([] { fatal_exit(3); }), 255);
    EXPECT_EQ(row_text(2), "run-time error R6003");
    EXPECT_EQ(row_text(3), "- integer divide by 0");
    EXPECT_EQ(row_text(4), "");
}

}  // namespace
