// The arithmetic unit as the program uses it: the formula, the overflow at
// the store and fault delivery in both modes (its start and end in start-up:
// tests/lifecycle/coprocessor_test.cpp).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "arithmetic/arithmetic.h"
#include "arithmetic/fused_operations.h"
#include "dialogue/angle_formula.h"
#include "runtime/process.h"
#include "runtime/run_time_errors.h"
#include "pc/pc.h"
#include "host/scripted_host.h"
#include "arithmetic/arithmetic_operands.h"
#include "arithmetic/arithmetic_unit_fixture.h"

namespace {

using arithmetic_unit_fixture::RaisedError;
using arithmetic_unit_fixture::x;

using namespace arithmetic_operands::named;

// The unit started.
class ArithmeticUnit : public arithmetic_unit_fixture::UnitFixture {};

// Inputs and result are raw single bit patterns, so the comparison is exact: -0 (80000000h) and 0
// would pass as equal when compared as floats. Minutes and seconds carry their own sign and are
// simply added, which is why -12 30 0 gives -12 + 0.5 = -11.5.
struct FormulaCase {
    uint32_t degrees, minutes, seconds;
    uint32_t result;
};

// clang-format off
const FormulaCase formula_cases[] = {
    // degrees     minutes     seconds     result
    {0x42340000, 0x41F00000, 0x41F00000, 0x42360889},  // 45 30 30: 45.508335
    {0x43570000, 0x42000000, 0x42540000, 0x43578C4D},  // 215 32 53: 215.54805 (per-step single: ...4E)
    {0x42BC0000, 0x41A00000, 0x42400000, 0x42BCB17E},  // 94 20 48: 94.346664 (per-step single: ...7F)
    {0x00000000, 0x00000000, 0x006CE3EE, 0x000007BE},  // 0 0 1E-38: subnormal 2.777374E-42
    {0x00000000, 0x00000000, 0x000002CA, 0x00000000},  // 0 0 1E-42: 0
    {0xC1400000, 0x41F00000, 0x00000000, 0xC1380000},  // -12 30 0: -11.5
    {0x7F7FFFFF, 0x749DC5AE, 0x00000000, 0x7F7FFFFF},  // 3.4028235E38 with 1E32 minutes stays finite
    {0x80000000, 0x80000000, 0x80000000, 0x80000000},  // -0 everywhere keeps the sign
};
// clang-format on

TEST_P(ArithmeticUnit, FormulaRoundsOnceToSingle) {
    // Rows marked "per-step single" tell the two ways of rounding apart: a formula that rounded
    // each intermediate to single would end one unit higher in the last place.
    for (const FormulaCase& c : formula_cases) {
        Single result = decimal_degrees({c.degrees}, {c.minutes}, {c.seconds});
        EXPECT_EQ(result.bits, c.result) << std::hex << c.degrees << " " << c.minutes << " " << c.seconds;
    }
}

// The largest single is 2^128 - 2^104, and rounding to nearest passes it once the excess reaches
// 2^103, about 1.01E31. Here 1E33 / 60 adds about 1.67E31 and overflows; the 1E32 minutes in the
// table above add only 1.67E30 and round back down.
TEST_P(ArithmeticUnit, FormulaBeyondSingleRangeIsOverflow) {
    // 3.4028235E38 + 1E33 / 60, and its negative.
    EXPECT_EQ(error_of([] { decimal_degrees({0x7F7FFFFF}, {0x76453719}, {0}); }), error_code::overflow);
    EXPECT_EQ(error_of([] { decimal_degrees({0xFF7FFFFF}, {0xF6453719}, {0}); }), error_code::overflow);
}

// Exponent word 407Eh is 2^127, and a significand of 25 ones makes 2^128 - 2^103, the exact tie
// between the largest single and 2^128. The tie goes to even, which is upwards, so it overflows.
// One unit less in the 64-bit significand rounds down to 7F7FFFFFh.
TEST_P(ArithmeticUnit, StoreOverflowsFromTwoTo128MinusTwoTo103) {
    EXPECT_EQ(error_of([] { store_single(x(0x407E, 0xFFFFFF8000000000)); }), error_code::overflow);
    EXPECT_EQ(error_of([] { store_single(x(0xC07E, 0xFFFFFF8000000000)); }), error_code::overflow);
    Single below = {};
    EXPECT_EQ(error_of([&] { below = store_single(x(0x407E, 0xFFFFFF7FFFFFFFFF)); }), 0);
    EXPECT_EQ(below.bits, 0x7F7FFFFFu);
}

// An error of 0 means the operation must raise nothing. Invalid operations such as 0 / 0 have no
// code of their own here and expect overflow; only a finite number divided by zero expects
// division_by_zero.
struct FaultCase {
    const char* what;
    ErrorCode error;
    ExtendedReal (*operation)();
};

// clang-format off
const FaultCase fault_cases[] = {
    // what                     error                          operation
    {"0 / 0",                  error_code::overflow,          [] { return fp_div(zero, zero); }},
    {"1 / 0",                  error_code::division_by_zero,  [] { return fp_div(one, zero); }},
    {"infinity - infinity",    error_code::overflow,          [] { return fp_sub(fp_load_single({0x7F800000}), fp_load_single({0x7F800000})); }},
    {"0 * infinity",           error_code::overflow,          [] { return fp_mul(zero, fp_load_single({0x7F800000})); }},
    {"signalling NaN loaded",  error_code::overflow,          [] { return fp_load_double(0x7FF0000000000001); }},
    {"extended overflow",      error_code::overflow,          [] { return fp_mul(x(0x7FFE, 0x8000000000000000), x(0x4000, 0x8000000000000000)); }},
    {"underflow is masked",    0,                             [] { return fp_mul(x(0x0001, 0x8000000000000001), x(0x3FFE, 0x8000000000000000)); }},
    {"precision is masked",    0,                             [] { return fp_div(one, x(0x4000, 0xC000000000000000)); }},
    {"denormal is masked",     0,                             [] { return fp_load_single({0x00000001}); }},
};
// clang-format on

TEST_P(ArithmeticUnit, UnmaskedFaultsRaiseTheirErrors) {
    for (const FaultCase& f : fault_cases) {
        EXPECT_EQ(error_of([&] { f.operation(); }), f.error) << f.what;
        // Flags are sticky, so each row has to start from clear ones and from the start word.
        reset_arithmetic();
    }
}

// In software the fault is thrown from within fp_div. With a coprocessor fp_div returns normally,
// the fault stays pending, and the next arithmetic_wait throws it.
TEST_P(ArithmeticUnit, FaultComesInTheOperationInSoftwareAndAtTheWaitWithACoprocessor) {
    bool raised_inside = false;
    try {
        // Called without error_of, whose closing wait would hide which of the two places threw.
        fp_div(one, zero);
    } catch (const RaisedError& e) {
        raised_inside = true;
        EXPECT_EQ(e.code, error_code::division_by_zero);
    }
    EXPECT_EQ(raised_inside, GetParam() == EngineKind::Software);
    if (GetParam() == EngineKind::Hardware) {
        // An empty body leaves just the wait in error_of, so this picks up the fault left pending
        // by the division above.
        EXPECT_EQ(error_of([] {}), error_code::division_by_zero) << "the wait raises the recorded fault";
        EXPECT_EQ(error_of([] {}), 0) << "and only once";
    }
    // Delivering the error does not clear the flag, in either mode.
    EXPECT_TRUE(arithmetic_flags() & x87_flag::zero_divide);
}

// 407Fh with only the top bit set is 2^128, beyond single range. After the trap the control word
// must be unchanged, and the overflow flag still standing must not make the next, valid formula
// raise again.
TEST_P(ArithmeticUnit, TrappedFaultLeavesTheUnitUsable) {
    set_arithmetic_control(0x1332);
    EXPECT_EQ(error_of([] { store_single(x(0x407F, 0x8000000000000000)); }), error_code::overflow);
    EXPECT_EQ(arithmetic_control(), 0x1332);
    EXPECT_TRUE(arithmetic_flags() & x87_flag::overflow) << "no reset: the flag stays";
    Single result = {};
    EXPECT_EQ(error_of([&] { result = decimal_degrees({0x43570000}, {0x42000000}, {0x42540000}); }), 0);
    EXPECT_EQ(result.bits, 0x43578C4Du);
}

// 3F6Ah is 95h below the bias 3FFFh, so the operand is 2^-149, the smallest subnormal single, with
// bits 00000001h. The masked half runs first because the flag is sticky: once underflow had been
// recorded, the check that it is absent could not pass.
TEST_P(ArithmeticUnit, UnmaskedUnderflowCatchesExactTinyResults) {
    // An exact subnormal single raises nothing while underflow is masked; with
    // it unmasked, the tiny result faults although it is exact.
    Single tiny = {};
    EXPECT_EQ(error_of([&] { tiny = store_single(x(0x3F6A, 0x8000000000000000)); }), 0);
    EXPECT_EQ(tiny.bits, 0x00000001u);
    EXPECT_EQ(arithmetic_flags() & x87_flag::underflow, 0);
    // 1322h differs from 1332h only in bit 4, the underflow mask.
    set_arithmetic_control(0x1322);
    EXPECT_EQ(error_of([] { store_single(x(0x3F6A, 0x8000000000000000)); }), error_code::overflow);
    EXPECT_TRUE(arithmetic_flags() & x87_flag::underflow);
}

TEST_P(ArithmeticUnit, ResetClearsFlagsAndLoadsTheStartWord) {
    // 0F7Fh masks every exception, so the inexact 1 / 3 below leaves a flag without raising, and
    // it differs from 1332h, so the reset has both a flag to clear and a word to replace.
    set_arithmetic_control(0x0F7F);
    fp_div(one, x(0x4000, 0xC000000000000000));
    EXPECT_NE(arithmetic_flags(), 0);
    reset_arithmetic();
    EXPECT_EQ(arithmetic_flags(), 0);
    EXPECT_EQ(arithmetic_control(), 0x1332);
}

// One third is the endless pattern AAAA... At 24 bits, rounding to nearest turns AAAAAA|AA... into
// AAAAAB. At 64 bits, nearest would end in AB, so an ending of AA shows that chopping took effect.
TEST_P(ArithmeticUnit, ControlWordSetsPrecisionAndRounding) {
    ExtendedReal third = {};
    set_arithmetic_control(0x1032);  // 24 bits
    third = fp_div(one, x(0x4000, 0xC000000000000000));
    EXPECT_EQ(third.significand, 0xAAAAAB0000000000u);
    set_arithmetic_control(0x1F32);  // 64 bits, chop
    third = fp_div(one, x(0x4000, 0xC000000000000000));
    EXPECT_EQ(third.significand, 0xAAAAAAAAAAAAAAAAu);
}

// One step of a sequence on the unit: the value (not observable after a
// fault), the sticky status word and the error raised.
struct Step {
    // The flags member stays 0 here; the unit's flags are kept in status.
    arithmetic_operands::Outcome outcome;
    // Accumulates from the reset at the start of the sequence, so it also holds the flags of
    // earlier steps.
    uint16_t status = 0;
    ErrorCode error = 0;
    friend bool operator==(const Step&, const Step&) = default;
};

// clang-format off
constexpr uint16_t sequence_control_words[] = {
    0x1332, 0x1332, 0x1332, 0x1332,  // the program's own word most of the time
    0x1732, 0x1B32, 0x1F32,          // directed rounding: overflow gives the largest value
    0x1032, 0x1232,                  // 24 and 53 bits
    0x133F,                          // all masked
    0x1322, 0x1330, 0x1312,          // underflow, denormal, precision unmasked
};
// clang-format on

Step unit_step(const arithmetic_operands::Case& c) {
    using arithmetic_operands::Kind;
    Step step;
    ExtendedReal r = {};
    bool extended = true;
    try {
        switch (c.kind) {
        case Kind::LoadSingle: r = fp_load_single({static_cast<uint32_t>(c.raw)}); break;
        case Kind::LoadDouble: r = fp_load_double(c.raw); break;
        case Kind::LoadInt64: r = fp_load_int64(static_cast<int64_t>(c.raw)); break;
        case Kind::Add: r = fp_add(c.a, c.b); break;
        case Kind::Sub: r = fp_sub(c.a, c.b); break;
        case Kind::Mul: r = fp_mul(c.a, c.b); break;
        case Kind::Div: r = fp_div(c.a, c.b); break;
        case Kind::Compare:
            extended = false;
            step.outcome.value_low = static_cast<uint64_t>(fp_compare(c.a, c.b) + 1);
            break;
        case Kind::StoreDouble:
            extended = false;
            step.outcome.value_low = fp_store_double(c.a);
            break;
        case Kind::StoreSingle:
            extended = false;
            step.outcome.value_low = store_single(c.a).bits;
            break;
        case Kind::QuotientSum: {
            // Straight where the run can, else the steps one by one, each
            // ended with a wait (so that both modes stop at the same step).
            extended = false;
            const uint32_t* v = c.singles;
            StraightRun run;
            Single result;
            if (!run.quotient_sum({v[0]}, {v[1]}, {v[2]}, {v[3]}, {v[4]}, result)) {
                auto waited = [](ExtendedReal value) {
                    arithmetic_wait();
                    return value;
                };
                ExtendedReal first = waited(fp_div(waited(fp_load_single({v[1]})), waited(fp_load_single({v[2]}))));
                ExtendedReal sum = waited(fp_add(first, waited(fp_load_single({v[0]}))));
                ExtendedReal second = waited(fp_div(waited(fp_load_single({v[3]})), waited(fp_load_single({v[4]}))));
                result = store_single(waited(fp_add(sum, second)));
            }
            step.outcome.value_low = result.bits;
            break;
        }
        }
        arithmetic_wait();
    } catch (const RaisedError& e) {
        step.error = e.code;
    }
    if (extended) step.outcome = {r.significand, r.sign_exponent, 0};
    if (step.error != 0) step.outcome = {};
    step.status = arithmetic_flags();
    return step;
}

// The random draws do not depend on the engine, so one seed gives both engines the same operands
// and control words. The engine is selected first so that the reset applies to the one about to
// run.
std::vector<Step> unit_sequence(EngineKind engine, uint64_t seed) {
    select_engine(engine);
    reset_arithmetic();
    arithmetic_operands::Random random(seed);
    std::vector<Step> steps;
    for (int i = 0; i < 40; ++i) {
        arithmetic_operands::Case c = arithmetic_operands::random_case(random);
        // The 13 must match the number of entries in sequence_control_words. This word governs the
        // step; the case's own control field is not used by unit_step.
        set_arithmetic_control(sequence_control_words[random.below(13)]);
        steps.push_back(unit_step(c));
    }
    return steps;
}

// The unit's own bookkeeping (the sticky status word, the errors, the
// faster path of the hardware engine) on sequences of operations: both modes
// give the same values, flags after every step and errors. Started with the
// coprocessor, where there is one.
class CoprocessorAgainstSoftware : public arithmetic_unit_fixture::UnitFixture {};
// The list of x87 engines may be empty, and googletest reports a parameterized suite with no
// instances as a failure unless it is allowed here.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CoprocessorAgainstSoftware);

// The parameter only decides how the fixture starts the unit; the body switches engines itself.
TEST_P(CoprocessorAgainstSoftware, SequencesGiveTheSameValuesFlagsAndErrorsInBothModes) {
    int mismatches = 0;
    for (uint64_t seed = 1; seed <= 1500; ++seed) {
        std::vector<Step> hardware = unit_sequence(EngineKind::Hardware, seed);
        std::vector<Step> software = unit_sequence(EngineKind::Software, seed);
        for (size_t i = 0; i < hardware.size(); ++i) {
            if (hardware[i] == software[i]) continue;
            // Details are printed for the first five mismatches only, but the count goes on.
            if (++mismatches <= 5)
                ADD_FAILURE() << "seed " << seed << " step " << i << std::hex << ": hw "
                              << hardware[i].outcome.value_high << ":" << hardware[i].outcome.value_low << " status "
                              << hardware[i].status << " error " << hardware[i].error << " / sw "
                              << software[i].outcome.value_high << ":" << software[i].outcome.value_low << " status "
                              << software[i].status << " error " << software[i].error;
            // Status is sticky, so one difference would repeat in the steps after it. Stopping
            // here makes mismatches a count of seeds, not of steps.
            break;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// clang-format off
// The engine every front end runs on: the hardware engine only when nothing
// speaks against it.
struct EngineChoice {
    bool no87_set;
    bool coprocessor_present;
    bool hardware;  // where this build has the hardware engine
};
constexpr EngineChoice engine_choices[] = {
    // NO87   coprocessor  hardware
    {false,   true,        true},
    {true,    true,        false},
    {false,   false,       false},
    {true,    false,       false},
};
// clang-format on

TEST(EngineChoice, HardwareOnlyWithACoprocessorNoNo87AndTheEngineBuilt) {
    for (const EngineChoice& c : engine_choices) {
        bool hardware = c.hardware && engine_available(EngineKind::Hardware);
        EXPECT_EQ(choose_engine(c.no87_set, c.coprocessor_present),
                  hardware ? EngineKind::Hardware : EngineKind::Software)
            << "NO87 " << c.no87_set << ", coprocessor " << c.coprocessor_present;
    }
}

// Runs each ArithmeticUnit test once for every engine in test_engines::built.
INSTANTIATE_TEST_SUITE_P(BothModes, ArithmeticUnit, testing::ValuesIn(test_engines::built), test_engines::name);
INSTANTIATE_TEST_SUITE_P(X87, CoprocessorAgainstSoftware, testing::ValuesIn(test_engines::x87), test_engines::name);

}  // namespace
