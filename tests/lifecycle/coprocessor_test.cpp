// The arithmetic unit's start and end in start-up: the engine the equipment
// list and NO87 choose, the coprocessor's NMI and Ctrl-C hooks, and the
// unit's vectors, given back at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arithmetic/arithmetic.h"
#include "arithmetic/arithmetic_unit_fixture.h"
#include "lifecycle/coprocessor.h"
#include "runtime/process.h"
#include "runtime/run_time_errors.h"
#include "pc/pc.h"
#include "support/program_run.h"

namespace {

using arithmetic_unit_fixture::x;

using namespace arithmetic_operands::named;

// The unit started, with vectors found at start that the end must give back.
class CoprocessorStart : public arithmetic_unit_fixture::UnitFixture {
protected:
    // The vectors go into the settings before the base class sets up, so the unit finds them when
    // it starts. Each row is a vector's number, segment and offset: 02h points to 5555:0004, and
    // the tests below expect just that back.
    void SetUp() override {
        settings.start_vectors = {{0x02, 0x5555, 0x0004}, {0x23, 0x4444, 0x0003}, {0x3E, 0x6666, 0x003E}};
        UnitFixture::SetUp();
    }
};

TEST_P(CoprocessorStart, StartsOnTheEngineTheEquipmentListAllows) {
    EXPECT_EQ(engine_in_use(), GetParam());
    EXPECT_EQ(coprocessor_in_use(), GetParam() == EngineKind::Hardware);
    EXPECT_EQ(arithmetic_control(), 0x1332);
}

// The NMI and Ctrl-C hooks exist with a coprocessor only; software faults
// do not use the NMI.
class CoprocessorHooks : public CoprocessorStart {};
// Where the list of x87 engines is empty this suite has no instances, which GoogleTest would
// otherwise report as a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CoprocessorHooks);

// Shows that a fault is recorded by way of the NMI vector and not directly: with the vector turned
// to a handler that only counts, fp_div leaves no error; with the unit's own vector back, the same
// division reports one.
TEST_P(CoprocessorHooks, CoprocessorFaultArrivesThroughTheNmiVector) {
    int nmis = 0;
    static int* counter = nullptr;
    // The handler captures nothing and reaches the count through a static pointer, which is set
    // again on every run because nmis is a new variable each time.
    counter = &nmis;
    FarPtr elsewhere = {0x7000, 0x0010};
    pc->install_handler(elsewhere, [](Registers&) { ++*counter; });
    FarPtr ours = pc->memory().vector(0x02);
    pc->memory().set_vector(0x02, elsewhere);
    EXPECT_EQ(error_of([] { fp_div(one, zero); }), 0) << "nothing recorded when the NMI goes elsewhere";
    EXPECT_EQ(nmis, 1);
    pc->memory().set_vector(0x02, ours);
    EXPECT_EQ(error_of([] { fp_div(one, zero); }), error_code::division_by_zero);
    // Still 1: the second fault went to the unit's handler and not to the counting one.
    EXPECT_EQ(nmis, 1);
}

TEST_P(CoprocessorStart, VectorsPointIntoTheProgramAndComeBackAtTheEnd) {
    for (uint8_t n = 0x34; n <= 0x3D; ++n) {
        FarPtr v = pc->memory().vector(n);
        // The number is printed as an int, since a uint8_t would come out as a character.
        EXPECT_EQ(v.segment, code_segment()) << std::hex << int{n};
        EXPECT_GE(v.offset, 0x1000) << std::hex << int{n};
        EXPECT_LE(v.offset, 0x10FF) << std::hex << int{n};
    }
    EXPECT_TRUE(pc->memory().vector(0x3E) == (FarPtr{0x6666, 0x003E})) << "3Eh is saved, not changed";
    // Vectors 34h to 3Dh are taken with either engine, but 02h and 23h only with the hardware one.
    bool hooked = GetParam() == EngineKind::Hardware;
    EXPECT_EQ(pc->memory().vector(0x02).segment == code_segment(), hooked);
    EXPECT_EQ(pc->memory().vector(0x23).segment == code_segment(), hooked);

    end_arithmetic();
    for (int n = 0x34; n <= 0x3D; ++n)
        EXPECT_TRUE(pc->memory().vector(static_cast<uint8_t>(n)) == StandInPc::builtin_vector(static_cast<uint8_t>(n)))
            << std::hex << n;
    EXPECT_TRUE(pc->memory().vector(0x3E) == (FarPtr{0x6666, 0x003E}));
    EXPECT_TRUE(pc->memory().vector(0x02) == (FarPtr{0x5555, 0x0004}));
    EXPECT_TRUE(pc->memory().vector(0x23) == (FarPtr{0x4444, 0x0003}));
    pc.reset();
}

// The handler stands at 4444:0003, where vector 23h pointed before the unit started, so the unit's
// hook has to pass the interrupt on to it. It notes both vectors while it runs; looking only after
// the interrupt could not show that they were restored first.
TEST_P(CoprocessorHooks, CtrlCUnhooksBothBeforeThePreviousHandlerRuns) {
    struct Seen {
        int calls = 0;
        FarPtr nmi, ctrl_c;
    };
    static Seen seen;
    // The static outlives one instance of the test, so the count and pointers of an earlier run
    // are cleared.
    seen = {};
    static StandInPc* machine = nullptr;
    machine = pc.get();
    pc->install_handler(FarPtr{0x4444, 0x0003}, [](Registers&) {
        ++seen.calls;
        seen.nmi = machine->memory().vector(0x02);
        seen.ctrl_c = machine->memory().vector(0x23);
    });
    Registers regs;
    pc->interrupt(0x23, regs);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_TRUE(seen.nmi == (FarPtr{0x5555, 0x0004}));
    EXPECT_TRUE(seen.ctrl_c == (FarPtr{0x4444, 0x0003}));
    // Ctrl-C has already taken the hooks out; ending the unit afterwards must leave the restored
    // vectors as they are.
    end_arithmetic();
    EXPECT_TRUE(pc->memory().vector(0x02) == (FarPtr{0x5555, 0x0004})) << "no hook left behind";
    EXPECT_TRUE(pc->memory().vector(0x23) == (FarPtr{0x4444, 0x0003}));
    pc.reset();
}

INSTANTIATE_TEST_SUITE_P(BothModes, CoprocessorStart, testing::ValuesIn(test_engines::built), test_engines::name);
INSTANTIATE_TEST_SUITE_P(X87, CoprocessorHooks, testing::ValuesIn(test_engines::x87), test_engines::name);

// --- NO87, through the whole program ------------------------------------------

struct No87Case {
    const char* what;
    // The long entries place a block's end exactly. Each entry is followed by a zero byte, so "B="
    // with 1019 letters takes 1022 bytes and NO87 is split after "NO". With 1013 letters the value
    // starts at 1021 and is split after "val"; with 1022 letters the zero byte itself is the first
    // of the next block.
    std::vector<std::string> environment;
    bool coprocessor_installed;
    const char* echo;
    // The engine expected where the build has the hardware one; without it every case ends on
    // software.
    bool software;
};

// clang-format off
const No87Case no87_cases[] = {
    // what                         environment                         coprocessor  echo        software
    {"no NO87",                     {"PATH=C:\\DOS"},                   true,        "",         false},
    {"leading spaces dropped",      {"NO87= abc"},                      true,        "abc\r\n",  true},
    {"empty value: no output",      {"NO87="},                          true,        "",         true},
    {"only spaces: no output",      {"NO87=   "},                       true,        "",         true},
    {"found after other entries",   {"COMSPEC=C:\\COMMAND.COM", "XNO87=1", "NO87=yes"}, true, "yes\r\n", true},
    {"lower case not recognised",   {"no87=abc"},                       true,        "",         false},
    {"no equals sign",              {"NO87"},                           true,        "",         false},
    {"no coprocessor installed",    {},                                 false,       "",         true},
    // The environment is read in blocks of 1024 bytes: entries, the name and
    // the value across a block's end.
    {"after a long entry",          {"A=" + std::string(1100, 'x'), "NO87=far"}, true, "far\r\n", true},
    {"name across a block's end",   {"B=" + std::string(1019, 'b'), "NO87=split"}, true, "split\r\n", true},
    {"an end first in a block",     {"D=" + std::string(1022, 'd'), "NO87=next"}, true, "next\r\n", true},
    {"value across a block's end",  {"C=" + std::string(1013, 'c'), "NO87=value"}, true, "value\r\n", true},
    {"after two blocks",            {"E=" + std::string(2100, 'e'), "NO87=third"}, true, "third\r\n", true},
    {"none among many entries",     std::vector<std::string>(40, "LONGER_NAME=" + std::string(30, 'v')), true, "", false},
};
// clang-format on

TEST(ArithmeticStart, No87EchoesItsValueAndForcesSoftware) {
    // A run with the default settings gives the output to compare with. The runs below use the
    // same kind of output and the same four keys, so only the echo may differ.
    ProgramRun reference;
    reference.host.output_kind = HandleKind::File;
    for (int i = 0; i < 4; ++i) reference.host.type(0x1C0D);
    reference.run();

    for (const No87Case& c : no87_cases) {
        ProgramRun run;
        run.settings.coprocessor = c.coprocessor_installed;
        run.host.environment_strings = c.environment;
        run.host.output_kind = HandleKind::File;
        for (int i = 0; i < 4; ++i) run.host.type(0x1C0D);
        EXPECT_EQ(run.run(), 0) << c.what;
        // The echoed value must come before everything else the program writes, and the rest must
        // be unchanged.
        EXPECT_EQ(run.host.output, c.echo + reference.host.output) << c.what;
        bool software = c.software || !engine_available(EngineKind::Hardware);
        EXPECT_EQ(engine_in_use() == EngineKind::Software, software) << c.what;
    }
}

// A machine as the real program builds it reports a coprocessor exactly
// where this build has the hardware engine, and the program then uses it.
TEST(ArithmeticStart, DefaultMachineHasACoprocessorExactlyWhereTheHardwareEngineIsBuilt) {
    // No setting is touched here, unlike in the test above, because the defaults themselves are
    // under test.
    ProgramRun run;
    run.host.output_kind = HandleKind::File;
    for (int i = 0; i < 4; ++i) run.host.type(0x1C0D);
    EXPECT_EQ(run.run(), 0);
    bool listed = (run.pc->memory().word(bda::at(bda::equipment)) & 0x0002) != 0;  // INT 11h bit 1
    EXPECT_EQ(listed, engine_available(EngineKind::Hardware));
    EXPECT_EQ(coprocessor_in_use(), engine_available(EngineKind::Hardware));
}

}  // namespace
