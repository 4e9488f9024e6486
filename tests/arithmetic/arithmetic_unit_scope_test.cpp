// A unit per thread and per scope: what one converts on never reaches
// another, and the outer unit is back as it was when a scope closes.
#include <gtest/gtest.h>

#include <thread>

#include "arithmetic/arithmetic.h"
#include "runtime/run_time_errors.h"
#include "support/engines.h"

namespace {

constexpr Single huge = {0x7F7FFFFF};  // the largest finite Single
constexpr ArithmeticControl chop_53 = 0x1E32;

// The outer unit left in a state of its own: a control word, a flag.
void leave_outer_unit(EngineKind engine) {
    start_arithmetic_unit(engine);
    set_arithmetic_control(chop_53);
    fp_div(fp_load_single({0x3F800000}), fp_load_single({0x40400000}));  // 1 / 3: precision
    arithmetic_wait();
}

class UnitScope : public testing::TestWithParam<EngineKind> {};

TEST_P(UnitScope, AScopeStartsAFreshUnitAndGivesTheOuterOneBack) {
    EngineKind other = GetParam() == EngineKind::Hardware ? EngineKind::Software : test_engines::built.front();
    leave_outer_unit(GetParam());
    uint16_t outer_flags = arithmetic_flags();
    ASSERT_NE(outer_flags & x87_flag::precision, 0);
    {
        ArithmeticUnitScope scope(other);
        EXPECT_EQ(engine_in_use(), other);
        EXPECT_EQ(arithmetic_control(), start_control_word);
        EXPECT_EQ(arithmetic_flags(), 0);
        // An overflow inside it: raised here, and nothing of it outside.
        try {
            store_single(fp_mul(fp_load_single(huge), fp_load_single(huge)));
            ADD_FAILURE() << "no overflow raised";
        } catch (const RunTimeError& error) {
            EXPECT_EQ(error.code, error_code::overflow);
        }
    }
    EXPECT_EQ(engine_in_use(), GetParam());
    EXPECT_EQ(arithmetic_control(), chop_53);
    EXPECT_EQ(arithmetic_flags(), outer_flags);
    arithmetic_wait();  // no fault of the scope's pending here
}

TEST_P(UnitScope, AnErrorUnwindingThroughTheScopeGivesTheOuterUnitBack) {
    leave_outer_unit(GetParam());
    try {
        ArithmeticUnitScope scope(GetParam());
        set_arithmetic_control(0x133F);
        raise_error(error_code::overflow);
    } catch (const RunTimeError&) {
    }
    EXPECT_EQ(arithmetic_control(), chop_53);
}

TEST_P(UnitScope, EachThreadConvertsOnAUnitOfItsOwn) {
    leave_outer_unit(GetParam());
    uint16_t outer_flags = arithmetic_flags();
    std::thread other([] {
        // A new thread's unit is in its start state, on the software engine.
        EXPECT_EQ(engine_in_use(), EngineKind::Software);
        EXPECT_EQ(arithmetic_control(), start_control_word);
        EXPECT_EQ(arithmetic_flags(), 0);
        set_arithmetic_control(0x137F);
        // An intercept set here is this thread's alone.
        EXPECT_EQ(error_intercept(), nullptr);
        set_error_intercept([](ErrorCode) { throw 1; });
    });
    other.join();
    EXPECT_EQ(engine_in_use(), GetParam());
    EXPECT_EQ(arithmetic_control(), chop_53);
    EXPECT_EQ(arithmetic_flags(), outer_flags);
    EXPECT_EQ(error_intercept(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothModes, UnitScope, testing::ValuesIn(test_engines::built), test_engines::name);

}  // namespace
