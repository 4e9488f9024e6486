// The two engines on their own: fixed edge cases with known results on each
// engine, and a differential run of the software engine against the host's
// x87 unit.
#include <gtest/gtest.h>

#include <cinttypes>
#include <string>

#include "arithmetic/arithmetic.h"
#include "arithmetic/arithmetic_operands.h"
#include "support/engines.h"

namespace {

using arithmetic_operands::Case;
using arithmetic_operands::Kind;
using arithmetic_operands::Outcome;

// Control words with every exception masked.
constexpr uint16_t nearest_64 = 0x133F;
// Bits 8 and 9 of a control word pick the precision: 11b rounds to 64 significand bits, 10b to 53
// and 00b to 24. They do not narrow the exponent range, so 2^8000 * 2^8000 at 24 bits still gives
// 2^16000 without an overflow.
constexpr uint16_t nearest_53 = 0x123F;
// With 24 bits the low 40 bits of a result's significand are zero: 1/3 ends up as
// AAAAAB0000000000h.
constexpr uint16_t nearest_24 = 0x103F;
// Bits 10 and 11 pick the rounding, and 11b cuts towards zero. 2/3 then ends in AAh where rounding
// up ends in ABh, and an overflow stops at the largest finite value instead of infinity.
constexpr uint16_t chop_64 = 0x1F3F;
// Both fields count in an overflow: the largest finite value at 24 bits has the significand
// FFFFFF0000000000h, not all ones.
constexpr uint16_t chop_24 = 0x1C3F;
// Rounding 10b goes towards plus infinity, so it treats the signs differently: -2^128 stored to a
// single moves up to the largest negative finite value, FF7FFFFFh, and not to minus infinity.
constexpr uint16_t up_64 = 0x1B3F;
// Rounding 01b goes towards minus infinity. It makes -2/3 larger in magnitude, and it is the mode
// in which 1 - 1 gives -0.
constexpr uint16_t down_64 = 0x173F;

// Short names for the flags column, joined with | where one operation raises several. A masked
// overflow is inexact too, so its rows expect OE | PE. A masked underflow is flagged only when the
// tiny result is also inexact, so UE comes with PE as well.
constexpr uint16_t IE = x87_flag::invalid, DE = x87_flag::denormal, ZE = x87_flag::zero_divide,
                   OE = x87_flag::overflow, UE = x87_flag::underflow, PE = x87_flag::precision;

using arithmetic_operands::x;
using namespace arithmetic_operands::named;

// The exponent is that of 1, but the top significand bit, which the extended format stores
// explicitly, is clear. The x87 takes such a pattern as an invalid operand: the rows that use it
// expect IE and the default NaN, both in an addition and in a store.
constexpr ExtendedReal unnormal = x(0x3FFF, 0x4000000000000000);
// 2^128 - 2^103: the least magnitude that overflows a single when rounded.
constexpr ExtendedReal single_bound = x(0x407E, 0xFFFFFF8000000000);

// One operation with the exact bits and flags it must give. The kind decides which fields matter:
// arithmetic and compares read a and b, stores read a alone, and loads read raw. Fields that a
// kind does not need are zero in the table. The fields are filled by position, so a change in
// their order here needs the same change in each row.
struct EdgeCase {
    // Printed with each failed check; it is what tells the rows apart in the output.
    const char* what;
    Kind kind;
    // Part of the case and not a common setting: 1/3 appears three times, with the same operands
    // and another precision each time.
    uint16_t control;
    ExtendedReal a, b;
    // The memory image that a load reads. A single uses the low 32 bits, as in 7F800001h for a
    // signalling NaN, and an integer is in two's complement, so 64 set bits load as -1.
    uint64_t raw;
    // The sign is bit 15 and the exponent bias is 3FFFh, so -2/3 has BFFEh here. Stores and
    // compares have no such half and expect 0.
    uint16_t result_high;  // sign and exponent of an extended result
    // A compare gives 0 for less, 1 for equal, 2 for greater and 3 for unordered. For a tie in an
    // addition, take 1 + 2^-64: the last significand bit of 1 is worth 2^-63, so the addend is
    // half a unit. The even 8000000000000000h stays, while 8000000000000001h plus the same half
    // goes up to 8000000000000002h.
    uint64_t result_low;   // its significand, or the stored bits, or relation + 1
    // The full set of flags the operation raises. 2^-16382 halved fits a subnormal exactly and
    // expects 0; with one more low bit set in the operand the result is inexact and expects UE |
    // PE.
    uint16_t flags;
};

// clang-format off
const EdgeCase edge_cases[] = {
    // what                                kind              control     a                              b                              raw                   high    low                  flags
    {"1 + 2^-64 ties to even (down)",      Kind::Add,         nearest_64, one,                           x(0x3FBF, 0x8000000000000000), 0,                    0x3FFF, 0x8000000000000000, PE},
    {"(1 + 2^-63) + 2^-64 ties up",        Kind::Add,         nearest_64, x(0x3FFF, 0x8000000000000001), x(0x3FBF, 0x8000000000000000), 0,                    0x3FFF, 0x8000000000000002, PE},
    {"1/3 at 24 bits",                     Kind::Div,         nearest_24, one,                           three,                         0,                    0x3FFD, 0xAAAAAB0000000000, PE},
    {"1/3 at 53 bits",                     Kind::Div,         nearest_53, one,                           three,                         0,                    0x3FFD, 0xAAAAAAAAAAAAA800, PE},
    {"1/3 at 64 bits",                     Kind::Div,         nearest_64, one,                           three,                         0,                    0x3FFD, 0xAAAAAAAAAAAAAAAB, PE},
    {"2/3 chopped",                        Kind::Div,         chop_64,    two,                           three,                         0,                    0x3FFE, 0xAAAAAAAAAAAAAAAA, PE},
    {"2/3 rounded up",                     Kind::Div,         up_64,      two,                           three,                         0,                    0x3FFE, 0xAAAAAAAAAAAAAAAB, PE},
    {"-2/3 rounded down",                  Kind::Div,         down_64,    x(0xC000, 0x8000000000000000), three,                         0,                    0xBFFE, 0xAAAAAAAAAAAAAAAB, PE},
    {"24 bits keep the 80-bit exponents",  Kind::Mul,         nearest_24, x(0x5F3F, 0x8000000000000000), x(0x5F3F, 0x8000000000000000), 0,                    0x7E7F, 0x8000000000000000, 0},
    {"overflow to infinity",               Kind::Mul,         nearest_64, x(0x7FFE, 0x8000000000000000), two,                           0,                    0x7FFF, 0x8000000000000000, OE | PE},
    {"overflow chopped to the largest",    Kind::Mul,         chop_64,    x(0x7FFE, 0x8000000000000000), two,                           0,                    0x7FFE, 0xFFFFFFFFFFFFFFFF, OE | PE},
    {"overflow chopped at 24 bits",        Kind::Mul,         chop_24,    x(0x7FFE, 0x8000000000000000), two,                           0,                    0x7FFE, 0xFFFFFF0000000000, OE | PE},
    {"-0 + -0 keeps the sign",             Kind::Add,         nearest_64, minus_zero,                    minus_zero,                    0,                    0x8000, 0,                  0},
    {"+0 + -0 is +0",                      Kind::Add,         nearest_64, zero,                          minus_zero,                    0,                    0x0000, 0,                  0},
    {"1 - 1 is +0",                        Kind::Sub,         nearest_64, one,                           one,                           0,                    0x0000, 0,                  0},
    {"1 - 1 rounded down is -0",           Kind::Sub,         down_64,    one,                           one,                           0,                    0x8000, 0,                  0},
    {"exact subnormal result",             Kind::Mul,         nearest_64, x(0x0001, 0x8000000000000000), x(0x3FFE, 0x8000000000000000), 0,                    0x0000, 0x4000000000000000, 0},
    {"inexact subnormal ties to even",     Kind::Mul,         nearest_64, x(0x0001, 0x8000000000000001), x(0x3FFE, 0x8000000000000000), 0,                    0x0000, 0x4000000000000000, UE | PE},
    {"denormal operand",                   Kind::Add,         nearest_64, x(0x0000, 0x0000000000000001), zero,                          0,                    0x0000, 0x0000000000000001, DE},
    {"pseudo-denormal operand",            Kind::Add,         nearest_64, x(0x0000, 0x8000000000000000), zero,                          0,                    0x0001, 0x8000000000000000, DE},
    {"unnormal operand",                   Kind::Add,         nearest_64, unnormal,                      one,                           0,                    0xFFFF, 0xC000000000000000, IE},
    {"pseudo-infinity operand",            Kind::Mul,         nearest_64, x(0x7FFF, 0x0000000000000000), one,                           0,                    0xFFFF, 0xC000000000000000, IE},
    {"infinity - infinity",                Kind::Sub,         nearest_64, infinity,                      infinity,                      0,                    0xFFFF, 0xC000000000000000, IE},
    {"0 * infinity",                       Kind::Mul,         nearest_64, zero,                          infinity,                      0,                    0xFFFF, 0xC000000000000000, IE},
    {"0 / 0",                              Kind::Div,         nearest_64, zero,                          zero,                          0,                    0xFFFF, 0xC000000000000000, IE},
    {"1 / 0",                              Kind::Div,         nearest_64, one,                           zero,                          0,                    0x7FFF, 0x8000000000000000, ZE},
    {"-1 / 0",                             Kind::Div,         nearest_64, minus_one,                     zero,                          0,                    0xFFFF, 0x8000000000000000, ZE},
    {"infinity / 0 is no zero divide",     Kind::Div,         nearest_64, infinity,                      zero,                          0,                    0x7FFF, 0x8000000000000000, 0},
    {"signalling NaN is quieted",          Kind::Add,         nearest_64, signalling_nan,                one,                           0,                    0x7FFF, 0xE000000000000000, IE},
    {"quiet NaN beats signalling NaN",     Kind::Add,         nearest_64, signalling_nan,                x(0xFFFF, 0xC000000000000001), 0,                    0xFFFF, 0xC000000000000001, IE},
    {"NaN tie gives the positive one",     Kind::Mul,         nearest_64, x(0xFFFF, 0xC000000000000005), x(0x7FFF, 0xC000000000000005), 0,                    0x7FFF, 0xC000000000000005, 0},
    {"compare less",                       Kind::Compare,     nearest_64, one,                           two,                           0,                    0,      0,                  0},
    {"compare -0 with +0",                 Kind::Compare,     nearest_64, minus_zero,                    zero,                          0,                    0,      1,                  0},
    {"compare -infinity with -1",          Kind::Compare,     nearest_64, x(0xFFFF, 0x8000000000000000), minus_one,                     0,                    0,      0,                  0},
    {"compare denormal with 0",            Kind::Compare,     nearest_64, x(0x0000, 0x0000000000000001), zero,                          0,                    0,      2,                  DE},
    {"compare with a quiet NaN",           Kind::Compare,     nearest_64, default_nan,                   one,                           0,                    0,      3,                  IE},
    {"load smallest single subnormal",     Kind::LoadSingle,  nearest_64, zero,                          zero,                          0x00000001,           0x3F6A, 0x8000000000000000, DE},
    {"load signalling single NaN",         Kind::LoadSingle,  nearest_64, zero,                          zero,                          0x7F800001,           0x7FFF, 0xC000010000000000, IE},
    {"load single default NaN",            Kind::LoadSingle,  nearest_64, zero,                          zero,                          0xFFC00000,           0xFFFF, 0xC000000000000000, 0},
    {"load smallest double subnormal",     Kind::LoadDouble,  nearest_64, zero,                          zero,                          0x0000000000000001,   0x3BCD, 0x8000000000000000, DE},
    {"load -2^63",                         Kind::LoadInt64,   nearest_64, zero,                          zero,                          0x8000000000000000,   0xC03E, 0x8000000000000000, 0},
    {"load -1",                            Kind::LoadInt64,   nearest_64, zero,                          zero,                          0xFFFFFFFFFFFFFFFF,   0xBFFF, 0x8000000000000000, 0},
    {"single overflow bound",              Kind::StoreSingle, nearest_64, single_bound,                  zero,                          0,                    0,      0x7F800000,         OE | PE},
    {"single overflow bound, negative",    Kind::StoreSingle, nearest_64, x(0xC07E, 0xFFFFFF8000000000), zero,                          0,                    0,      0xFF800000,         OE | PE},
    {"the bound chopped does not overflow",Kind::StoreSingle, chop_64,    single_bound,                  zero,                          0,                    0,      0x7F7FFFFF,         PE},
    {"2^128 chopped to the largest",       Kind::StoreSingle, chop_64,    x(0x407F, 0x8000000000000000), zero,                          0,                    0,      0x7F7FFFFF,         OE | PE},
    {"-2^128 rounded up to the largest",   Kind::StoreSingle, up_64,      x(0xC07F, 0x8000000000000000), zero,                          0,                    0,      0xFF7FFFFF,         OE | PE},
    {"just below the single bound",        Kind::StoreSingle, nearest_64, x(0x407E, 0xFFFFFF7FFFFFFFFF), zero,                          0,                    0,      0x7F7FFFFF,         PE},
    {"2^-150 ties to 0",                   Kind::StoreSingle, nearest_64, x(0x3F69, 0x8000000000000000), zero,                          0,                    0,      0x00000000,         UE | PE},
    {"3 * 2^-150 ties to 2 * 2^-149",      Kind::StoreSingle, nearest_64, x(0x3F6A, 0xC000000000000000), zero,                          0,                    0,      0x00000002,         UE | PE},
    {"2^-149 stores exactly",              Kind::StoreSingle, nearest_64, x(0x3F6A, 0x8000000000000000), zero,                          0,                    0,      0x00000001,         0},
    {"tiny after rounding: underflow",     Kind::StoreSingle, nearest_64, x(0x3F80, 0xFFFFFF0000000000), zero,                          0,                    0,      0x00800000,         UE | PE},
    {"rounds up to normal: no underflow",  Kind::StoreSingle, nearest_64, x(0x3F80, 0xFFFFFF8000000000), zero,                          0,                    0,      0x00800000,         PE},
    {"extended denormal: no DE at store",  Kind::StoreSingle, nearest_64, x(0x0000, 0x0000000000000001), zero,                          0,                    0,      0x00000000,         UE | PE},
    {"one rounding to single",             Kind::StoreSingle, nearest_64, x(0x3FFF, 0x8000008000000008), zero,                          0,                    0,      0x3F800001,         PE},
    {"the same value to double",           Kind::StoreDouble, nearest_64, x(0x3FFF, 0x8000008000000008), zero,                          0,                    0,      0x3FF0000010000000, PE},
    {"2^-1075 ties to 0",                  Kind::StoreDouble, nearest_64, x(0x3BCC, 0x8000000000000000), zero,                          0,                    0,      0x0000000000000000, UE | PE},
    {"double NaN keeps its top payload",   Kind::StoreDouble, nearest_64, x(0x7FFF, 0xC000000000000800), zero,                          0,                    0,      0x7FF8000000000001, 0},
    {"unnormal stores the default NaN",    Kind::StoreDouble, nearest_64, unnormal,                      zero,                          0,                    0,      0xFFF8000000000000, IE},
    {"signalling NaN stored quiet",        Kind::StoreSingle, nearest_64, signalling_nan,                zero,                          0,                    0,      0x7FE00000,         IE},
};
// clang-format on

class Engine : public testing::TestWithParam<EngineKind> {};

// Runs the whole table on the engine given by the parameter. The checks are EXPECT and not ASSERT,
// so one wrong row does not hide those after it, and a row can report its value and its flags
// separately.
TEST_P(Engine, EdgeCasesGiveTheX87ResultAndFlags) {
    for (const EdgeCase& e : edge_cases) {
        // A new Case for each row, so no field is carried over from the row before.
        Case c;
        c.kind = e.kind;
        c.control = e.control;
        c.a = e.a;
        c.b = e.b;
        c.raw = e.raw;
        Outcome o = arithmetic_operands::run(GetParam(), c);
        // Also checks that stores and compares leave this half 0.
        EXPECT_EQ(o.value_high, e.result_high) << e.what;
        // The bits are repeated in hexadecimal because the check prints integers in decimal, which
        // is hard to compare with the table.
        EXPECT_EQ(o.value_low, e.result_low) << e.what << std::hex << ": got 0x" << o.value_low;
        // Compared for equality, so a flag too many fails just as a missing one does: 1 / 0 must
        // raise ZE and nothing else.
        EXPECT_EQ(o.flags, e.flags) << e.what;
    }
}

// A value that rounds differently when it passes through binary64 first:
// the store to single rounds once, from the 64-bit significand.
TEST_P(Engine, StoreToSingleRoundsOnceNotThroughDouble) {
    // The calls below need somewhere to put their flags; this test looks at the stored bits only.
    uint16_t flags = 0;
    // Bit 39 of the significand is worth 2^-24 and bit 3 is worth 2^-60. The first is exactly half
    // a unit of a single near 1, and the second lifts the value just above that half.
    ExtendedReal v = x(0x3FFF, 0x8000008000000008);  // 1 + 2^-24 + 2^-60
    // A double near 1 has steps of 2^-52, so the 2^-60 is rounded away and 1 + 2^-24 remains.
    uint64_t as_double = x87_raw::store_double(GetParam(), v, nearest_64, flags);
    // Each double fits an extended value exactly, so this step neither loses nor restores
    // anything.
    ExtendedReal back = x87_raw::load_double(GetParam(), as_double, flags);
    // 1 + 2^-24 lies midway between 1 and 1 + 2^-23, and the tie goes to the even neighbour, which
    // is 1. This shows that the chosen value really exposes a double rounding.
    EXPECT_EQ(x87_raw::store_single(GetParam(), back, nearest_64, flags), 0x3F800000u) << "the tie after the double";
    // Straight from the 64-bit significand the value is above the midpoint and goes up to 1 +
    // 2^-23. An engine that stored through a double would give the 3F800000h of the line before.
    EXPECT_EQ(x87_raw::store_single(GetParam(), v, nearest_64, flags), 0x3F800001u);
}

// Makes one set of the tests above for each engine in test_engines::built, with the names taken
// from test_engines::name.
INSTANTIATE_TEST_SUITE_P(BothEngines, Engine, testing::ValuesIn(test_engines::built), test_engines::name);

#if DMSCONV_X87_HARDWARE
// Here the x87 is the reference and no result is written down, so random cases can reach
// combinations that the table does not list. The test needs the hardware engine and is therefore
// compiled only when that is enabled.
TEST(EngineDifferential, SoftwareMatchesTheX87BitForBit) {
    // A constant seed, so that a failing run can be repeated.
    arithmetic_operands::Random random(0xD1FF0087);
    int mismatches = 0;
    for (int i = 0; i < 300000; ++i) {
        // Drawn once and given to both engines, so a difference can only come from the engines.
        Case c = arithmetic_operands::random_case(random);
        Outcome hw = arithmetic_operands::run(EngineKind::Hardware, c);
        Outcome sw = arithmetic_operands::run(EngineKind::Software, c);
        if (hw == sw) continue;
        // The count goes up before the comparison with 10, so the first ten mismatches are
        // described in full while the later ones are still counted.
        if (++mismatches <= 10) ADD_FAILURE() << arithmetic_operands::describe(c, hw, sw);
    }
    // Reports the total, which tells a rare corner case from a general failure.
    EXPECT_EQ(mismatches, 0);
}
#endif

}  // namespace
