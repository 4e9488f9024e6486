#include <gtest/gtest.h>

#include <array>
#include <string>

#include "console/text_screen.h"
#include "lifecycle/lifecycle_internal.h"
#include "lifecycle/process.h"
#include "support/program_run.h"

namespace {

using VectorTable = std::array<FarPtr, 256>;

VectorTable vectors_of(const StandInPc& pc) {
    VectorTable table;
    for (int n = 0; n < 256; ++n) table[n] = pc.memory().vector(static_cast<uint8_t>(n));
    return table;
}

// Vectors the program takes over or changes, given non-default values at
// start so that a restore from the wrong place shows.
void seed_vectors(PcSettings& settings) {
    settings.start_vectors = {{0x1C, 0x1234, 0x0010}, {0xEF, 0x2222, 0x0001}, {0xF0, 0x3333, 0x0002},
                              {0x23, 0x4444, 0x0003}, {0x02, 0x5555, 0x0004}, {0x34, 0x6666, 0x0034}};
}

void expect_same_vectors(const VectorTable& before, const VectorTable& after, const std::string& why) {
    for (int n = 0; n < 256; ++n)
        EXPECT_TRUE(before[n] == after[n]) << "vector " << std::hex << n << " after " << why << ": "
                                           << after[n].segment << ":" << after[n].offset << " was "
                                           << before[n].segment << ":" << before[n].offset;
}

void end_at_step6(int step) {
    if (step == 6) {
        Registers regs;
        machine().interrupt(0x00, regs);  // a divide error during start-up
    }
}

struct EndKind {
    const char* name;
    void (*prepare)(ProgramRun&);
    int exit_code;
    const char* output;  // on the redirected standard output; nullptr: not checked
};

const EndKind end_kinds[] = {
    {"normal end",
     [](ProgramRun& run) {
         for (int i = 0; i < 4; ++i) run.host.type(0x1C0D);
     },
     0, nullptr},
    {"DOS 2.00",
     [](ProgramRun& run) {
         run.settings.dos.version_major = 2;
         run.settings.dos.version_minor = 0;
     },
     0, "\r\nRequires DOS 2.10 or later\r\n"},
    {"too little memory",
     [](ProgramRun& run) {
         run.settings.dos.memory_top_segment = static_cast<uint16_t>(run.settings.dos.psp_segment + 0x190 + 0x80);
     },
     0, "\r\nOut of memory\r\n"},
    {"divide error during start-up", [](ProgramRun&) { set_start_up_probe(end_at_step6); }, 255,
     "\r\nrun-time error R6003\r\n- integer divide by 0\r\n"},
    {"Break",
     [](ProgramRun& run) {
         run.host.type('4');
         run.host.type(0x2E03);
     },
     0, nullptr},
    {"overflow in the formula",
     [](ProgramRun& run) {
         run.host.input_kind = HandleKind::File;
         run.host.input = "3.4E38\n3.4E38\n0\n";
     },
     0, nullptr},
    {"input past its end",
     [](ProgramRun& run) {
         run.host.input_kind = HandleKind::File;
         run.host.input = "1\n";
     },
     0, nullptr},
};

TEST(StartUp, EveryEndGivesBackTheVectorsFoundAtStart) {
    for (const EndKind& kind : end_kinds) {
        for (bool break_on : {false, true}) {
            ProgramRun run;
            seed_vectors(run.settings);
            run.settings.dos.break_checking = break_on;
            run.host.output_kind = HandleKind::File;
            kind.prepare(run);
            VectorTable before = vectors_of(run.machine());
            EXPECT_EQ(run.run(), kind.exit_code) << kind.name;
            set_start_up_probe(nullptr);
            expect_same_vectors(before, vectors_of(*run.pc), kind.name);
            EXPECT_EQ(run.pc->dos().break_checking(), break_on) << kind.name << ": DOS Ctrl-Break as found";
            if (kind.output) {
                EXPECT_EQ(run.host.output, kind.output) << kind.name;
            }
        }
    }
}

TEST(StartUp, DosOneEndsSilentlyThroughInt20) {
    ProgramRun run;
    run.settings.dos.version_major = 1;
    run.settings.dos.version_minor = 10;
    run.settings.video.start_cursor_row = 7;
    VectorTable before = vectors_of(run.machine());
    run.pc->memory().set_byte(0xB8000, 'Z');
    EXPECT_EQ(run.run(), 0);
    EXPECT_TRUE(run.pc->dos().ended_through_int20());
    EXPECT_EQ(run.host.output, "");
    EXPECT_EQ(run.cell(1, 1).ch, 'Z') << "the screen is untouched";
    EXPECT_EQ(run.cursor_row(), 8);
    expect_same_vectors(before, vectors_of(*run.pc), "DOS 1");
}

TEST(StartUp, DosTwoShowsItsMessageAndLeavesTheScreenAsFound) {
    ProgramRun run;
    run.settings.dos.version_major = 2;
    run.settings.dos.version_minor = 0;
    run.settings.video.start_cursor_row = 5;
    run.machine().memory().set_byte(0xB8000, 'Z');
    EXPECT_EQ(run.run(), 0) << "no exit prompt: the script has no key for one";
    EXPECT_EQ(run.cell(1, 1).ch, 'Z') << "no clear";
    EXPECT_EQ(run.row_text(7), "Requires DOS 2.10 or later");
    EXPECT_FALSE(run.pc->dos().ended_through_int20());
}

TEST(StartUp, MemoryBlockIsCutToOneDataSegment) {
    ProgramRun run;
    run.settings.dos.memory_top_segment = 0x9FFF;
    for (int i = 0; i < 4; ++i) run.host.type(0x1C0D);
    run.run();
    uint16_t psp = run.settings.dos.psp_segment;
    uint16_t data = static_cast<uint16_t>(psp + 0x190);
    EXPECT_EQ(run.pc->memory().word(FarPtr{psp, 2}), data + 0x1000) << "PSP's block end";
    EXPECT_EQ(run.pc->dos().block_end_segment(), data + 0x1000) << "the block was shrunk";
}

TEST(StartUp, RedirectionFlagsFollowTheHandles) {
    const struct {
        HandleKind input, output;
        bool input_redirected, output_redirected;
    } cases[] = {
        {HandleKind::Console, HandleKind::Console, false, false},
        {HandleKind::File, HandleKind::Console, true, false},
        {HandleKind::Console, HandleKind::Device, false, true},
        {HandleKind::Device, HandleKind::File, true, true},
    };
    for (const auto& c : cases) {
        ProgramRun run;
        run.host.input_kind = c.input;
        run.host.output_kind = c.output;
        run.host.input = "\r\n\r\n\r\n\r\n";
        for (int i = 0; i < 4; ++i) run.host.type(0x1C0D);
        run.run();
        EXPECT_EQ(console_redirection().input_redirected, c.input_redirected);
        EXPECT_EQ(console_redirection().output_redirected, c.output_redirected);
    }
}

}  // namespace
