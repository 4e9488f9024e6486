// The process the stand-in's DOS builds: the environment block below the
// PSP, and the PSP's fields that point to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/scripted_host.h"
#include "pc/pc.h"

namespace {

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

    uint16_t segment = pc.memory().word(FarPtr{psp, 0x2C});
    uint16_t paragraphs = static_cast<uint16_t>((c.block.size() + 15) / 16);
    EXPECT_EQ(segment, psp - paragraphs - 1) << "the block sits right below the PSP";
    std::string block;
    for (size_t i = 0; i < c.block.size(); ++i)
        block += static_cast<char>(pc.memory().byte(FarPtr{segment, static_cast<uint16_t>(i)}));
    EXPECT_EQ(block, c.block);
}

const std::string path = std::string("\x01\x00", 2) + "C:\\DMSCONV.EXE" + std::string(1, '\0');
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

}  // namespace
