// The process the stand-in's DOS builds: the environment block below the
// PSP, and the PSP's fields that point to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/scripted_host.h"
#include "pc/pc.h"

namespace {

// One run of the test. The block is compared byte for byte with what lies at the start of the
// environment segment, and its length also fixes where that segment must be, so it has to include
// the zeros and the program's path, not just the strings.
struct EnvironmentCase {
    const char* name;
    std::vector<std::string> environment;
    uint8_t dos_major;
    std::string block;  // the bytes from the environment segment on
};

class EnvironmentBlock : public testing::TestWithParam<EnvironmentCase> {};

TEST_P(EnvironmentBlock, HoldsTheUsableEntriesThenTheProgramsPath) {
    const EnvironmentCase& c = GetParam();
    PcSettings settings;
    settings.dos.version_major = c.dos_major;
    ScriptedHost host;
    host.environment_strings = c.environment;
    StandInPc pc(settings, host);
    uint16_t psp = pc.load_process();

    // The PSP's word at offset 2Ch is the environment's segment, so the test finds the block the
    // way a program would.
    uint16_t segment = pc.memory().word(FarPtr{psp, 0x2C});
    // Rounds the bytes up to whole 16-byte paragraphs: the empty environment takes 2 + 17 = 19
    // bytes, so (19 + 15) / 16 = 2 paragraphs, and the segment must be the PSP's less 3. The extra
    // one is the paragraph DOS puts in front of a memory block as its control block.
    uint16_t paragraphs = static_cast<uint16_t>((c.block.size() + 15) / 16);
    EXPECT_EQ(segment, psp - paragraphs - 1) << "the block sits right below the PSP";
    std::string block;
    for (size_t i = 0; i < c.block.size(); ++i)
        block += static_cast<char>(pc.memory().byte(FarPtr{segment, static_cast<uint16_t>(i)}));
    EXPECT_EQ(block, c.block);
}

// What follows the strings from DOS 3 on: a word holding 1, then the program's full name and its
// 0. The length 2 is given because the literal would otherwise end at its zero byte.
const std::string path = std::string("\x01\x00", 2) + "C:\\DMSCONV.EXE" + std::string(1, '\0');
// With its 0 this takes 32508 bytes, 4 short of 7F00h. C=33 needs 5 and goes past, while D=4 needs
// 4 and would still fit; the expected blocks hold neither, so loading must stop at the first
// string too long and not skip over it.
const std::string long_entry = "LONG=" + std::string(0x7F00 - 10, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, EnvironmentBlock,
    testing::Values(
        EnvironmentCase{"entries", {"A=1", "NO87=yes"}, 6, std::string("A=1\0NO87=yes\0\0", 14) + path},
        EnvironmentCase{"none", {}, 6, std::string("\0\0", 2) + path},
        EnvironmentCase{"empty_and_nul_entries_left_out", {"", std::string("X=\0Y", 4), "B=2"}, 6,
                        std::string("B=2\0\0", 5) + path},
        EnvironmentCase{"dos2_without_path", {"A=1"}, 2, std::string("A=1\0\0", 5)},
        EnvironmentCase{"the_32k_limit_stops_at_the_first_entry_past_it", {long_entry, "C=33", "D=4"}, 6,
                        long_entry + std::string(1, '\0') + std::string(1, '\0') + path}),
    [](const testing::TestParamInfo<EnvironmentCase>& tested) { return std::string(tested.param.name); });

// A process's environment as exec leaves it: the strings one after the
// other in one block, each with its 0, and here one string that lies
// elsewhere (as one set later would), given among them.
class ProcessEnvironmentHost final : public Host {
public:
    std::string block;      // "NAME=value\0NAME=value\0..."
    std::string elsewhere;  // given before the block's string number elsewhere_before
    size_t elsewhere_before = 0;

    HandleKind handle_kind(int) override { return HandleKind::Console; }
    HostIo read_input(uint8_t*) override { return {0, 0}; }
    HostIo write_output(const uint8_t*, size_t count) override { return {count, 0}; }
    HostIo flush_output() override { return {0, 0}; }
    bool next_key(uint16_t&, bool) override { return false; }
    std::vector<std::string_view> environment() override {
        std::vector<std::string_view> strings;
        // The step passes the string just added and its 0. It reads strings.back(), so the block's
        // string has to be the last one added in each round; that is why elsewhere goes in before
        // it.
        for (size_t at = 0; at < block.size(); at += strings.back().size() + 1) {
            if (strings.size() == elsewhere_before && !elsewhere.empty()) strings.emplace_back(elsewhere);
            strings.emplace_back(block.c_str() + at);
        }
        return strings;
    }
};

struct ProcessEnvironmentCase {
    const char* what;
    std::string block;
    std::string elsewhere;
    size_t elsewhere_before;
    std::string strings;  // the DOS block's strings, before its closing 0 and the path
};

TEST(ProcessEnvironment, StringsThatLieTogetherArriveAsTheyWereGiven) {
    const std::string one_block("A=1\0BB=22\0C=3\0", 15);
    // clang-format off
    const ProcessEnvironmentCase cases[] = {
        // what                      block                          elsewhere   before  strings
        {"one block",                one_block,                     "",         0,      one_block},
        {"a string from elsewhere",  one_block,                     "MOVED=x",  1,      std::string("A=1\0MOVED=x\0BB=22\0C=3\0", 23)},
        {"elsewhere, first",         one_block,                     "MOVED=x",  0,      std::string("MOVED=x\0", 8) + one_block},
        {"the limit inside a block", long_entry + std::string("\0C=33\0D=4\0", 10), "", 0,
                                     long_entry + std::string(1, '\0')},
    };
    // clang-format on
    for (const ProcessEnvironmentCase& c : cases) {
        ProcessEnvironmentHost host;
        host.block = c.block;
        host.elsewhere = c.elsewhere;
        host.elsewhere_before = c.elsewhere_before;
        // The host is filled before the machine is built, and both last to the end of the round,
        // since environment() hands out views into the host's strings.
        StandInPc pc(PcSettings{}, host);
        uint16_t psp = pc.load_process();
        uint16_t segment = pc.memory().word(FarPtr{psp, 0x2C});
        std::string expected = c.strings + std::string(1, '\0') + path;
        std::string got;
        for (size_t i = 0; i < expected.size(); ++i)
            got += static_cast<char>(pc.memory().byte(FarPtr{segment, static_cast<uint16_t>(i)}));
        EXPECT_EQ(got, expected) << c.what;
    }
}

}  // namespace
