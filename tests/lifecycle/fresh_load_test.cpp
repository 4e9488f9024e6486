// Nothing a run leaves behind reaches the next one: the program run twice in
// this process, the second run's output, screen, cursor, exit code and
// vector table are those of the same run in a process of its own. A module
// whose reset is missing from reset_for_fresh_load shows here as a
// difference.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/numeric_entry.h"
#include "support/number_fixtures.h"
#include "support/program_run.h"

extern char** environ;

namespace {

// Set in the process that runs the second run alone: the file its outcome
// goes to.
constexpr const char* outcome_file_variable = "DMSCONV_FRESH_LOAD_OUTCOME";

// Everything a run shows, as text: the exit code, the bytes written, every
// cell of the screen with its attribute, the cursor, the vector table.
std::string outcome_of(ProgramRun& run) {
    std::string text = "exit " + std::to_string(run.exit_code) + "\noutput ";
    for (unsigned char c : run.host.output) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", c);
        text += hex;
    }
    text += "\n" + run.screen_dump();
    for (int row = 1; row <= run.rows(); ++row) {
        text += "attributes " + std::to_string(row) + ":";
        for (int column = 1; column <= run.columns(); ++column) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", run.cell(row, column).attribute);
            text += hex;
        }
        text += "\n";
    }
    text += "cursor " + std::to_string(run.cursor_row()) + "," + std::to_string(run.cursor_column()) + " shape " +
            std::to_string(run.cursor_shape()) + "\n";
    for (int n = 0; n < 256; ++n) {
        FarPtr v = run.pc->memory().vector(static_cast<uint8_t>(n));
        char entry[32];
        std::snprintf(entry, sizeof entry, "%02X=%04X:%04X\n", n, v.segment, v.offset);
        text += entry;
    }
    return text;
}

// A first run that leaves as much behind as it can: another adapter, no
// coprocessor, the key line shown, overwrite mode, a refused entry, and an
// end by Break in the middle of an entry.
std::string first_run() {
    ProgramRun run;
    run.settings.video.card = VideoCard::Cga;
    run.host.environment_strings = {"NO87=1"};
    run.host.type(0x1414);  // Ctrl-T: the function-key line
    run.host.type(0x5200);  // Ins: overwrite
    run.host.type_text("1E40");
    run.host.type(0x1C0D);  // Overflow, Redo from start
    run.host.type_text("12");
    run.host.type(0x2E03);  // Break
    run.host.type_while_waiting(0x1C0D);  // "Hit any key"
    run.run();
    return run.screen_dump();
}

// The run that is compared: the whole dialogue on the default machine.
std::string second_run() {
    ProgramRun run;
    for (const char* entry : {"45", "30.5", "-7.25E1", ""}) {
        run.host.type_text(entry);
        run.host.type(0x1C0D);
    }
    run.run();
    return outcome_of(run);
}

// The second run in a process of its own: this test binary again, asked
// for that run alone.
std::string second_run_in_a_fresh_process() {
    char path[] = "/tmp/dmsconv-fresh-load-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return "no scratch file";
    close(fd);
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::string variable = std::string(outcome_file_variable) + "=" + path;
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    env.push_back(variable.data());
    env.push_back(nullptr);
#ifdef DMSCONV_TEST_EMULATOR
    // A cross build's tests run under the emulator, and so must this one:
    // the host cannot start the binary by itself.
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return "no path of this binary";
    std::string command = std::string(DMSCONV_TEST_EMULATOR " '") + self + "' " + filter;
    const char* program = "/bin/sh";
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), command.data(), nullptr};
#else
    const char* program = "/proc/self/exe";
    char* argv[] = {const_cast<char*>(program), filter.data(), nullptr};
#endif
    pid_t child = 0;
    std::string outcome = "the fresh process did not run";
    // Its own report stays out of this one's.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    int spawned = posix_spawn(&child, program, &quiet, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned == 0) {
        int status = 0;
        waitpid(child, &status, 0);
        std::ifstream in(path, std::ios::binary);
        outcome.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) outcome = "the fresh process failed";
    }
    std::remove(path);
    return outcome;
}

TEST(FreshLoad, SecondRunInTheProcessEqualsAFreshProcess) {
    if (const char* file = std::getenv(outcome_file_variable)) {
        std::ofstream(file, std::ios::binary) << second_run();
        return;
    }
    std::string fresh = second_run_in_a_fresh_process();
    std::string first = first_run();
    ASSERT_NE(first.find("Overflow"), std::string::npos) << first;
    ASSERT_NE(first.find("*Break*"), std::string::npos) << first;
    std::string again = second_run();
    ASSERT_NE(fresh.find("exit 0"), std::string::npos) << fresh;
    EXPECT_EQ(again, fresh);
}

TEST(FreshLoad, PartsStartedAloneAfterAnAbandonedRunAreFresh) {
    // A run abandoned in its first entry (the script has no more keys):
    // start-up has hooked the coprocessor's error line to its machine, and
    // the end sequence never ran.
    {
        ProgramRun abandoned;
        abandoned.host.type_text("1");
        EXPECT_THROW(abandoned.run(), std::exception);
    }
    // Numeric entry alone on a new machine: the overflow is still refused,
    // through the unit's own fault delivery, not through the old machine.
    ScreenMachine machine;
    clear_screen();
    set_cursor({1, 1});
    Single target{0x12345678};
    EXPECT_FALSE(convert_entry(reinterpret_cast<const uint8_t*>("1E40"), &target, 1));
    EXPECT_EQ(machine.row_text(2), "Overflow");
    EXPECT_EQ(target.bits, 0x12345678u);
}

}  // namespace
