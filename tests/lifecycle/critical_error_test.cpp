// DOS critical errors as run-time errors, and a failing standard output
// while the program reports or ends.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "lifecycle/lifecycle.h"
#include "lifecycle/lifecycle_internal.h"
#include "runtime/process.h"
#include "runtime/run_time_errors.h"
#include "support/program_run.h"
#include "support/recording_machine.h"

namespace {

TEST(CriticalError, DosCodeAndDeviceGiveTheRunTimeError) {
    constexpr uint16_t character_device = 0x8013;  // bit 7 clear
    constexpr uint16_t bit7_device = 0x8093;
    const struct {
        uint8_t dos_code;
        bool non_disk;
        uint16_t attribute;
        uint16_t extended;
        ErrorCode expected;
    } cases[] = {
        // code non_disk attribute         extended expected
        {0x0C, true,  character_device, 0x20, 70},  // sharing violation
        {0x0C, false, 0,                0x21, 70},  // lock violation
        {0x00, true,  character_device, 0,    70},  // write-protected
        {0x01, false, 0,                0,    68},
        {0x09, true,  character_device, 0,    27},
        {0x0A, true,  character_device, 0,    25},
        {0x0A, false, 0,                0,    25},
        {0x02, true,  character_device, 0,    24},  // not ready, device
        {0x02, true,  bit7_device,      0,    71},  // attribute bit 7 set: a disk
        {0x02, false, character_device, 0,    71},  // not flagged non-disk: a disk
        {0x07, false, 0,                0,    72},
        {0x07, true,  character_device, 0,    57},
        {0x0C, true,  character_device, 0,    57},
        {0x0B, false, 0,                0,    57},
    };
    for (const auto& c : cases)
        EXPECT_EQ(critical_error_to_run_time_error(c.dos_code, c.non_disk, c.attribute, c.extended), c.expected)
            << "code " << int(c.dos_code) << " non-disk " << c.non_disk << " attribute " << std::hex << c.attribute;
}

// The handler's DOS calls, from the failed write on: the disk reset only for
// a write-protected disk, the extended error only from DOS 3 on, the version
// always; then the report starts.
TEST(CriticalError, HandlerAsksDosInItsOrderBeforeTheReport) {
    const struct {
        int write_errno;
        uint8_t dos_major, dos_minor;
        std::vector<std::string> calls;
        ErrorCode error;
    } cases[] = {
        {EROFS,  6, 22, {"4000 bx=0001 cx=0001", "0D00", "5900 bx=0000", "3000", "0600 dl=0D"}, 70},
        {EROFS,  2, 11, {"4000 bx=0001 cx=0001", "0D00", "3000", "0600 dl=0D"},                 70},
        {ENOSPC, 3, 0,  {"4000 bx=0001 cx=0001", "5900 bx=0000", "3000", "0600 dl=0D"},         25},
        {ENOSPC, 2, 10, {"4000 bx=0001 cx=0001", "3000", "0600 dl=0D"},                         25},
    };
    for (const auto& c : cases) {
        ProgramRun run;
        run.settings.dos.version_major = c.dos_major;
        run.settings.dos.version_minor = c.dos_minor;
        run.host.input_kind = HandleKind::File;
        run.host.output_kind = HandleKind::File;
        run.host.output_room = 0;
        run.host.output_error = c.write_errno;
        EXPECT_EQ(run.run_recorded(), 0);
        std::vector<std::string> dos;
        bool from_write = false;
        for (const MachineCall& call : run.recorder().calls) {
            if (call.kind != MachineCall::Kind::Interrupt || call.number != 0x21) continue;
            from_write = from_write || call.in.ah() == 0x40;
            if (from_write && dos.size() < c.calls.size()) dos.push_back(describe_dos_call(call.in));
        }
        EXPECT_EQ(dos, c.calls) << "errno " << c.write_errno << " DOS " << int(c.dos_major) << "." << int(c.dos_minor);
        EXPECT_EQ(recorded_error_code(), c.error);
    }
}

// The program run as `prepare` sets it up: once whole, then once more with
// standard output full (ENOSPC) `keep` bytes into the last `marker` of the
// whole run's output.
struct OutputCut {
    std::string whole, cut;  // the output of each run
    int whole_exit = -1, cut_exit = -1;
    ErrorCode whole_code = 0, cut_code = 0;  // recorded at the end of each
    size_t at = std::string::npos;           // where the marker is
};
OutputCut run_with_output_cut(void (*prepare)(ProgramRun&), const std::string& marker, size_t keep) {
    OutputCut result;
    ProgramRun whole;
    prepare(whole);
    result.whole_exit = whole.run();
    result.whole = whole.host.output;
    result.whole_code = recorded_error_code();
    result.at = result.whole.rfind(marker);
    if (result.at == std::string::npos) return result;
    ProgramRun cut;
    prepare(cut);
    cut.host.output_room = result.at + keep;
    cut.host.output_error = ENOSPC;
    result.cut_exit = cut.run();
    result.cut = cut.host.output;
    result.cut_code = recorded_error_code();
    return result;
}

// Standard output fails in the middle of the overflow report: the rest of
// the report is dropped, the end sequence runs once, with the code of the
// report in progress.
TEST(CriticalError, FailureDuringTheReportEndsWithTheReportsCode) {
    OutputCut run = run_with_output_cut(
        [](ProgramRun& r) {
            r.host.input_kind = HandleKind::File;
            r.host.output_kind = HandleKind::File;
            r.host.input = "3.4E38\n3.4E38\n0\n";
        },
        "\r\nOverflow", 5);  // up to "Ove"
    EXPECT_EQ(run.whole_exit, 0);
    ASSERT_NE(run.at, std::string::npos);
    EXPECT_EQ(run.cut_exit, 0);
    EXPECT_EQ(run.cut, run.whole.substr(0, run.at + 5));
    EXPECT_EQ(run.cut_code, error_code::overflow);
}

// Standard output fails while "*Break*" is written: the failure becomes the
// error reported (its report cut off as well), and the end sequence runs
// once.
TEST(CriticalError, FailureWhileBreakIsWrittenEndsWithThatError) {
    OutputCut run = run_with_output_cut(
        [](ProgramRun& r) {
            r.host.output_kind = HandleKind::File;
            for (uint16_t key : {uint16_t{'4'}, uint16_t{'5'}, uint16_t{0x1C0D}, uint16_t{0x2E03}}) r.host.type(key);
        },
        "*Break*", 3);  // up to "*Br"
    EXPECT_EQ(run.whole_exit, 0);
    ASSERT_NE(run.at, std::string::npos);
    EXPECT_EQ(run.whole_code, error_code::break_text);
    EXPECT_EQ(run.cut_exit, 0);
    EXPECT_EQ(run.cut, run.whole.substr(0, run.at + 3));
    EXPECT_EQ(run.cut_code, error_code::device_fault);
}

}  // namespace
