#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "console/text_screen.h"
#include "lifecycle/lifecycle_internal.h"
#include "runtime/process.h"
#include "support/program_run.h"
#include "support/recording_machine.h"

namespace {

using VectorTable = std::array<FarPtr, 256>;

// Copies all 256 pointers by value, so the table taken before a run is unaffected by what the run
// does to the machine's memory.
VectorTable vectors_of(const StandInPc& pc) {
    VectorTable table;
    for (int n = 0; n < 256; ++n) table[n] = pc.memory().vector(static_cast<uint8_t>(n));
    return table;
}

// Vectors the program takes over or changes, given non-default values at
// start so that a restore from the wrong place shows.
void seed_vectors(PcSettings& settings) {
    // Each seeded pointer is different, so a vector restored with another one's saved value also
    // fails the comparison.
    settings.start_vectors = {{0x1C, 0x1234, 0x0010}, {0xEF, 0x2222, 0x0001}, {0xF0, 0x3333, 0x0002},
                              {0x23, 0x4444, 0x0003}, {0x02, 0x5555, 0x0004}, {0x34, 0x6666, 0x0034}};
}

// Covers the whole table, not just the seeded entries, so a stray write to an unrelated vector is
// caught. EXPECT lets the loop go on and report each vector that differs.
void expect_same_vectors(const VectorTable& before, const VectorTable& after, const std::string& why) {
    for (int n = 0; n < 256; ++n)
        EXPECT_TRUE(before[n] == after[n]) << "vector " << std::hex << n << " after " << why << ": "
                                           << after[n].segment << ":" << after[n].offset << " was "
                                           << before[n].segment << ":" << before[n].offset;
}

// Step 6 lies between step 5, which installs the first divide handler at 1010:1100, and step 8,
// which replaces it with 1010:1110. A trap here therefore takes the fatal form with exit code 255.
void end_at_step6(int step) {
    if (step == 6) {
        Registers regs;
        machine().interrupt(0x00, regs);  // a divide error during start-up
    }
}

// One way for a run to end. The prepare function sets up both the settings and the input script,
// and exit_code and output are what the run must then give.
struct EndKind {
    const char* name;
    void (*prepare)(ProgramRun&);
    int exit_code;
    const char* output;  // on the redirected standard output; nullptr: not checked
};

const EndKind end_kinds[] = {
    {"normal end",
     [](ProgramRun& run) {
         // Each 0x1C0D is the Enter key, so the dialogue gets four empty entries and runs to its
         // normal end.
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
         // Leaves 0x80 paragraphs, which is 2 KB, above the start of the data segment, where a
         // full segment takes 0x1000 paragraphs. DOS can load the program, but start-up ends with
         // the memory message.
         run.settings.dos.memory_top_segment = static_cast<uint16_t>(run.settings.dos.psp_segment + image::data_paragraphs_after_psp + 0x80);
     },
     0, "\r\nOut of memory\r\n"},
    {"divide error during start-up", [](ProgramRun& run) { run.start_up_probe = end_at_step6; }, 255,
     "\r\nrun-time error R6003\r\n- integer divide by 0\r\n"},
    {"Break",
     [](ProgramRun& run) {
         // Break arrives with an entry half typed, so the end begins inside numeric entry rather
         // than between questions.
         run.host.type('4');
         run.host.type(0x2E03);
     },
     0, nullptr},
    {"overflow in the formula",
     [](ProgramRun& run) {
         // The three values are read without error; it is the calculation with two numbers near
         // the Single limit that overflows. The program still exits with 0, as run-time errors do
         // here.
         run.host.input_kind = HandleKind::File;
         run.host.input = "3.4E38\n3.4E38\n0\n";
     },
     0, nullptr},
    {"input past its end",
     [](ProgramRun& run) {
         run.host.input_kind = HandleKind::File;
         // One line answers only the first question, so the next read meets the end of the file.
         run.host.input = "1\n";
     },
     0, nullptr},
};

TEST(StartUp, EveryEndGivesBackTheVectorsFoundAtStart) {
    for (const EndKind& kind : end_kinds) {
        // Step 12 turns DOS Ctrl-Break checking off, so a run that began with it off could not
        // reveal a missing restore. Both settings are needed, which makes 14 runs for the seven
        // kinds.
        for (bool break_on : {false, true}) {
            ProgramRun run;
            seed_vectors(run.settings);
            run.settings.dos.break_checking = break_on;
            // Output to a file means no exit prompt, so the scripts above need no extra key for
            // one.
            run.host.output_kind = HandleKind::File;
            kind.prepare(run);
            // Taken after both the seeding and prepare, so the reference belongs to the machine as
            // this case configured it.
            VectorTable before = vectors_of(run.machine());
            EXPECT_EQ(run.run(), kind.exit_code) << kind.name;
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
    // The setting counts rows from 0 and cursor_row() from 1, so an unmoved cursor reads 8 below.
    run.settings.video.start_cursor_row = 7;
    VectorTable before = vectors_of(run.machine());
    // 0xB8000 holds the character of the top left cell in colour text mode. Clearing the screen
    // would overwrite the Z.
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
    // Start row 5 counted from 0 is row 6 counted from 1, and the line end that opens the message
    // moves it to row 7.
    EXPECT_EQ(run.row_text(7), "Requires DOS 2.10 or later");
    EXPECT_FALSE(run.pc->dos().ended_through_int20());
}

TEST(StartUp, MemoryBlockIsCutToOneDataSegment) {
    ProgramRun run;
    // Leaves far more than one segment above the data, so the cut is visible as a lower block end.
    run.settings.dos.memory_top_segment = 0x9FFF;
    for (int i = 0; i < 4; ++i) run.host.type(0x1C0D);
    run.run();
    uint16_t psp = run.settings.dos.psp_segment;
    uint16_t data = static_cast<uint16_t>(psp + image::data_paragraphs_after_psp);
    // 0x1000 paragraphs of 16 bytes are 64 KB, one full data segment. The word at offset 2 of the
    // PSP holds the segment just past the program's memory, and must agree with the block end DOS
    // keeps.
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
        // Text and keys are both supplied, so whichever source the case reads from finds four
        // empty entries.
        run.host.input = "\r\n\r\n\r\n\r\n";
        for (int i = 0; i < 4; ++i) run.host.type(0x1C0D);
        run.run();
        // The flags are read after the run has ended and still describe that run. A character
        // device other than the console counts as redirected, just like a file.
        EXPECT_EQ(console_redirection().input_redirected, c.input_redirected);
        EXPECT_EQ(console_redirection().output_redirected, c.output_redirected);
    }
}

// --- the calls at the seam ---------------------------------------------------

RecordingMachine* marked_log = nullptr;
// The probe receives nothing but the step number, so the recorder is reached through marked_log,
// which must be set before the run starts.
void mark_step(int step) { marked_log->mark(static_cast<uint8_t>(step)); }

// Uses the same SSSS:OOOO form as the recorded calls, so a seeded pointer can be joined to a call
// such as "251C ".
std::string far(FarPtr p) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", p.segment, p.offset);
    return text;
}

// Vectors the arithmetic unit hooks for itself: left out of these lists.
bool arithmetic_vector_call(const Registers& r) {
    // AH 25h sets a vector and 35h reads one, with the vector number in AL. Other DOS calls are
    // kept whatever their AL holds.
    if (r.ah() != 0x25 && r.ah() != 0x35) return false;
    return r.al() == 0x02 || r.al() == 0x23 || (r.al() >= 0x34 && r.al() <= 0x3E);
}

// The INT 21h calls of each start-up step, by step number.
std::vector<std::vector<std::string>> dos_calls_by_step(const RecordingMachine& log) {
    // Indexed directly by step number; entry 0 and entry 15 stay empty.
    std::vector<std::vector<std::string>> steps(16);
    size_t step = 1;
    for (const MachineCall& c : log.calls) {
        if (c.kind == MachineCall::Kind::Mark) {
            // A mark is logged when its step is done, so calls after mark 5 belong to step 6.
            // Calls before the first mark belong to step 1.
            step = c.number + 1u;
            continue;
        }
        // Mark 14 raises step to 15, which stops the scan before the dialogue's own calls.
        if (step > 14) break;
        if (c.kind == MachineCall::Kind::Interrupt && c.number == 0x21) steps[step].push_back(describe_dos_call(c.in));
    }
    return steps;
}

TEST(StartUp, EachStepMakesItsDosCallsInOrder) {
    ProgramRun run;
    seed_vectors(run.settings);
    run.settings.dos.memory_top_segment = 0x9FFF;
    for (int i = 0; i < 4; ++i) run.host.type(0x1C0D);
    VectorTable before = vectors_of(run.machine());
    marked_log = &run.recorder();
    run.start_up_probe = mark_step;
    EXPECT_EQ(run.run_recorded(), 0);

    const std::string code = "1010:";  // the program's code segment (PSP + 10h)
    // Steps with no list below, 3, 7, 10, 13 and 14, must make no INT 21h calls at all.
    std::vector<std::vector<std::string>> expected(16);
    expected[1] = {"3000"};
    char shrink[32];  // the data segment's paragraphs from the PSP, + 1000h
    std::snprintf(shrink, sizeof shrink, "4A00 es=1000 bx=%04X", image::data_paragraphs_after_psp + 0x1000);
    expected[2] = {shrink};
    expected[4] = {"3000"};
    expected[5] = {"3500", "2500 " + code + "1100"};
    // All three vectors are read before any is replaced. The value read for vector 0 is therefore
    // the handler step 5 installed, not the one found at start.
    expected[8] = {"3500", "3504", "3524", "2500 " + code + "1110", "2504 " + code + "1120", "2524 " + code + "1130"};
    // The pointers found in vectors 09 and 08 are stored in EF and F0, after the old contents of
    // those two have been read.
    expected[9] = {"35EF", "35F0", "3509", "25EF " + far(before[0x09]), "3508", "25F0 " + far(before[0x08]), "351C"};
    expected[11] = {"4400 bx=0001", "4400 bx=0000"};
    // Asks for device information on handle 1 before handle 0, so output is classified before
    // input.
    expected[12] = {"3300", "3301 dl=00"};
    std::vector<std::vector<std::string>> steps = dos_calls_by_step(run.recorder());
    for (size_t step = 1; step <= 14; ++step) {
        if (step == 6) continue;  // the arithmetic unit's own start
        EXPECT_EQ(steps[step], expected[step]) << "step " << step;
    }
}

// What the end sequence sends after the dialogue's last key read: INT 21h
// calls (the arithmetic unit's own vectors left out), the BIOS wait and
// writes to the interrupt controller's mask.
std::vector<std::string> calls_from(const RecordingMachine& log, size_t start);

// The exit prompt takes its key through DOS call 0C07, not INT 16h, so the prompt stays inside the
// list returned. Without any INT 16h call the whole log is used.
std::vector<std::string> calls_after_last_key_read(const RecordingMachine& log) {
    size_t start = 0;
    for (size_t i = 0; i < log.calls.size(); ++i)
        if (log.calls[i].kind == MachineCall::Kind::Interrupt && log.calls[i].number == 0x16) start = i + 1;
    return calls_from(log, start);
}

// The same after the last byte written through DOS direct console output.
std::vector<std::string> calls_after_last_direct_output(const RecordingMachine& log) {
    size_t start = 0;
    for (size_t i = 0; i < log.calls.size(); ++i) {
        const MachineCall& c = log.calls[i];
        if (c.kind == MachineCall::Kind::Interrupt && c.number == 0x21 && c.in.ah() == 0x06) start = i + 1;
    }
    return calls_from(log, start);
}

std::vector<std::string> calls_from(const RecordingMachine& log, size_t start) {
    std::vector<std::string> out;
    for (size_t i = start; i < log.calls.size(); ++i) {
        const MachineCall& c = log.calls[i];
        // Port 21h is the interrupt mask register and has nothing to do with INT 21h; the kind of
        // the call tells them apart.
        if (c.kind == MachineCall::Kind::PortOut && c.port == 0x21) {
            char text[16];
            std::snprintf(text, sizeof text, "out 21h %02X", c.value);
            out.push_back(text);
        } else if (c.kind == MachineCall::Kind::Interrupt && c.number == 0x15) {
            out.push_back("wait");
        } else if (c.kind == MachineCall::Kind::Interrupt && c.number == 0x21 && !arithmetic_vector_call(c.in)) {
            out.push_back(describe_dos_call(c.in));
        }
    }
    return out;
}

// One AH=06h call for each byte, so "\r\n" becomes "0600 dl=0D" and "0600 dl=0A".
std::vector<std::string> direct_output(const std::string& text) {
    std::vector<std::string> calls;
    for (unsigned char ch : text) {
        char call[16];
        std::snprintf(call, sizeof call, "0600 dl=%02X", ch);
        calls.push_back(call);
    }
    return calls;
}

TEST(EndSequence, RestoresInOrderAfterPromptOrNone) {
    const struct {
        const char* name;
        bool break_key;
        bool break_checking;
    } cases[] = {
        {"normal end, Ctrl-Break checking off", false, false},
        {"normal end, Ctrl-Break checking on", false, true},
        {"Break", true, true},
    };
    for (const auto& c : cases) {
        ProgramRun run;
        seed_vectors(run.settings);
        run.settings.dos.break_checking = c.break_checking;
        if (c.break_key) {
            run.host.type('4');
            run.host.type(0x2E03);
            // Reserved for the exit prompt, which discards earlier keys with 0C00 and again as
            // part of 0C07.
            run.host.type_while_waiting(0x1C0D);
        } else {
            for (int i = 0; i < 4; ++i) run.host.type(0x1C0D);
        }
        VectorTable before = vectors_of(run.machine());
        // Read before the run, because the expected port writes are worked out from the mask found
        // at start.
        uint8_t mask = run.pc->pic_mask();
        EXPECT_EQ(run.run_recorded(), 0) << c.name;

        std::vector<std::string> expected;
        auto add = [&](const std::vector<std::string>& calls) { expected.insert(expected.end(), calls.begin(), calls.end()); };
        if (c.break_key) {
            add({"0C00"});
            add(direct_output("*Break*"));
            add(direct_output("\r\n"));
            add(direct_output("Hit any key to return to system"));
            add({"wait", "0C07"});
            add(direct_output("\r\n"));
        }
        char masked[16], unmasked[16];
        // Bit 0 masks the timer interrupt. It is set before the vectors are put back and cleared
        // after F0, so no tick arrives while they are half restored.
        std::snprintf(masked, sizeof masked, "out 21h %02X", mask | 0x01);
        std::snprintf(unmasked, sizeof unmasked, "out 21h %02X", mask & 0xFE);
        // EF is read first because it holds the keyboard pointer saved in step 9. That pointer
        // must go back to 09 before EF gets its own old value.
        add({masked, "251C " + far(before[0x1C]), "35EF", "2509 " + far(before[0x09]), "25EF " + far(before[0xEF]),
             "25F0 " + far(before[0xF0]), unmasked, c.break_checking ? "3301 dl=01" : "3301 dl=00",
             "2500 1010:1100",  // back to the start-up handler of step 5 ...
             "2504 " + far(before[0x04]), "2524 " + far(before[0x24]),
             "2500 " + far(before[0x00]),  // ... and then to the vector found at start
             "4C00"});
        EXPECT_EQ(calls_after_last_key_read(run.recorder()), expected) << c.name;
    }
}

// An end during start-up gives back only what was taken over before it.
TEST(EndSequence, EndDuringStartUpRestoresOnlyWhatWasTaken) {
    // The runs live outside the table because its rows hold references to them.
    ProgramRun dos2;
    dos2.settings.dos.version_major = 2;
    dos2.settings.dos.version_minor = 0;
    ProgramRun no_memory;
    no_memory.settings.dos.memory_top_segment = static_cast<uint16_t>(no_memory.settings.dos.psp_segment + image::data_paragraphs_after_psp + 0x80);
    ProgramRun divide;
    const struct {
        const char* name;
        ProgramRun& run;
        bool divide_at_step6;
        int exit_code;
        // Only the memory failure comes after steps 8 and 9, so it alone has console and trap
        // vectors to give back.
        bool console_and_traps_back;  // start-up steps 8 and 9 were made
    } cases[] = {
        {"DOS 2.00 (step 7)", dos2, false, 0, false},
        {"out of memory (step 10)", no_memory, false, 0, true},
        {"divide error in step 6", divide, true, 255, false},
    };
    for (const auto& c : cases) {
        seed_vectors(c.run.settings);
        VectorTable before = vectors_of(c.run.machine());
        uint8_t mask = c.run.pc->pic_mask();
        if (c.divide_at_step6) c.run.start_up_probe = end_at_step6;
        EXPECT_EQ(c.run.run_recorded(), c.exit_code) << c.name;

        std::vector<std::string> expected;
        if (c.console_and_traps_back) {
            char masked[16], unmasked[16];
            std::snprintf(masked, sizeof masked, "out 21h %02X", mask | 0x01);
            std::snprintf(unmasked, sizeof unmasked, "out 21h %02X", mask & 0xFE);
            // No 3301 call is expected, since the end comes before step 12 reads or changes
            // Ctrl-Break checking.
            expected = {masked, "251C " + far(before[0x1C]), "35EF", "2509 " + far(before[0x09]),
                        "25EF " + far(before[0xEF]), "25F0 " + far(before[0xF0]), unmasked,
                        "2500 1010:1100", "2504 " + far(before[0x04]), "2524 " + far(before[0x24])};
        }
        // Step 5 was made in each of these cases, so vector 0 is restored in each.
        expected.push_back("2500 " + far(before[0x00]));
        // The exit code travels in AL of DOS call 4Ch, so 255 appears as 4CFF.
        expected.push_back(c.exit_code == 255 ? "4CFF" : "4C00");
        EXPECT_EQ(calls_after_last_direct_output(c.run.recorder()), expected) << c.name;
    }
}

// From start-up step 8 on, the processor traps are run-time errors with the
// ordinary report and end, not the fatal form.
uint8_t trap_to_raise = 0;
// Raises whichever vector trap_to_raise holds, so the test must set it before the run. By step 14
// the handlers from step 8 are installed.
void trap_after_step14(int step) {
    if (step == 14) {
        Registers regs;
        machine().interrupt(trap_to_raise, regs);
    }
}

// Vector 0 also appears in the step 6 case, where it ends with R6003 and 255. Raised here it gives
// an ordinary report and exit code 0.
TEST(StartUp, ProcessorTrapsBecomeRunTimeErrors) {
    const struct {
        uint8_t vector;
        const char* report;
    } cases[] = {
        {0x00, "\r\nDivision by zero in module DMSCONV1 at address 1010:0000\r\n"},
        {0x04, "\r\nOverflow in module DMSCONV1 at address 1010:0000\r\n"},
    };
    for (const auto& c : cases) {
        ProgramRun run;
        seed_vectors(run.settings);
        // Redirected output can be compared as bytes and leaves out the exit prompt, for which no
        // key is scripted.
        run.host.output_kind = HandleKind::File;
        VectorTable before = vectors_of(run.machine());
        trap_to_raise = c.vector;
        run.start_up_probe = trap_after_step14;
        EXPECT_EQ(run.run(), 0);
        EXPECT_EQ(run.host.output, c.report);
        expect_same_vectors(before, vectors_of(*run.pc), c.report);
    }
}

}  // namespace
