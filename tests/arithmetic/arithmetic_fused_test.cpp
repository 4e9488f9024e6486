// The fused sequences of the arithmetic unit against the same operations run
// one by one: raw on each engine, and through the unit with its status word,
// its hardware short cut and its faults.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "decimal/conversion_control.h"
#include "decimal/powers_of_ten.h"
#include "arithmetic/fused_operations.h"
#include "arithmetic/x87_engines.h"
#include "arithmetic/arithmetic_operands.h"
#include "arithmetic/arithmetic_unit_fixture.h"
#include "runtime/process.h"
#include "runtime/run_time_errors.h"
#include "pc/pc.h"
#include "host/scripted_host.h"

namespace {

using arithmetic_operands::Random;

using arithmetic_unit_fixture::RaisedError;
using arithmetic_unit_fixture::x;
using namespace arithmetic_operands::named;

// A chain as the conversions build it (powers of ten) or of any operands.
struct Chain {
    // The value that the factors multiply from left to right; with a count of 0 it is the result
    // itself.
    ExtendedReal start;
    ExtendedReal factor_values[max_chain_factors];
    // The chain calls take pointers, so the values live in factor_values and entry i here points
    // at value i.
    const ExtendedReal* factors[max_chain_factors];
    int count = 0;
};

Chain random_chain(Random& random) {
    Chain c;
    // Drawn once for the whole chain, so its factors are either all powers of ten or all free
    // operands. The start value is a free operand in both cases.
    bool powers = random.below(2) == 0;
    c.start = arithmetic_operands::operand(random);
    // The + 1 makes the full length possible, and 0 as well: a chain without factors must give
    // back its start and raise no flag.
    c.count = static_cast<int>(random.below(max_chain_factors + 1));
    for (int i = 0; i < c.count; ++i) {
        if (powers) {
            // Chosen anew for each factor, so one chain can mix large powers with reciprocals and
            // its product can go up and down again.
            PowerHalf half = random.below(2) ? PowerHalf::Positive : PowerHalf::Reciprocal;
            c.factor_values[i] = power_table(half)[random.below(power_table_half_size)];
        } else {
            c.factor_values[i] = arithmetic_operands::operand(random, &c.start);
        }
        c.factors[i] = &c.factor_values[i];
    }
    return c;
}

class RawChain : public testing::TestWithParam<EngineKind> {};

// The reference is a loop of single multiplies, each rounded under the same control word. A chain
// that skipped a rounding between steps, or lost a flag that an early step raised, would differ
// from it.
TEST_P(RawChain, GivesTheValueAndFlagsOfSuccessiveMultiplies) {
    EngineKind engine = GetParam();
    Random random(77);
    int mismatches = 0;
    for (int n = 0; n < 40000; ++n) {
        Chain c = random_chain(random);
        uint16_t control = arithmetic_operands::control_word(random);
        // Both start clear for each chain, so flags of the previous case cannot cover a
        // difference.
        uint16_t step_flags = 0, chain_flags = 0;
        ExtendedReal stepped = c.start;
        for (int i = 0; i < c.count; ++i)
            stepped = x87_raw::arithmetic(engine, x87_raw::Operation::Mul, stepped, *c.factors[i], control, step_flags);
        ExtendedReal chained = x87_raw::multiply_chain(engine, c.start, c.factors, c.count, control, chain_flags);
        // Equal values are not enough: a chain with the right product and other flags counts as a
        // mismatch.
        if (stepped == chained && step_flags == chain_flags) continue;
        // Describes the first five mismatches and goes on counting, so the final check gives the
        // total.
        if (++mismatches <= 5)
            ADD_FAILURE() << "case " << n << std::hex << ": stepped " << stepped.sign_exponent << ":"
                          << stepped.significand << " flags " << step_flags << ", chained " << chained.sign_exponent
                          << ":" << chained.significand << " flags " << chain_flags;
    }
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, RawChain, testing::ValuesIn(test_engines::built), test_engines::name);

// What a sequence leaves: the value (none after a fault), the sticky status
// word and the error raised by the end of it.
struct Outcome {
    ExtendedReal value;
    uint16_t status = 0;
    // Stays 0 when no error was raised.
    ErrorCode error = 0;
    // Compares the value, the status and the error together, so a single EXPECT_EQ covers all that
    // a sequence leaves.
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// The fused sequences through the unit.
class FusedUnit : public arithmetic_unit_fixture::UnitFixture {
protected:
    // From a fresh status word: one multiplication `before` (to leave flags
    // behind), then the chain, fused or step by step.
    template <typename Run>
    Outcome outcome(uint16_t control, ExtendedReal before_a, ExtendedReal before_b, Run run) {
        // Both ways of running a sequence start from a reset unit, so the second cannot see what
        // the first one left.
        reset_arithmetic();
        set_arithmetic_control(control);
        Outcome o;
        try {
            // Only the flags of this multiply are wanted. Its error is dropped, and it has a try
            // block of its own so that a fault here does not skip the sequence under test. The
            // wait lets a fault that is still pending come up here and not be charged to the
            // sequence.
            fp_mul(before_a, before_b);
            arithmetic_wait();
        } catch (const RaisedError&) {
        }
        try {
            // The sequence may return normally and its fault come up only in the wait that
            // follows.
            o.value = run();
            arithmetic_wait();
        } catch (const RaisedError& e) {
            o.error = e.code;
            // The value may already have been assigned when the wait raised the error. Clearing it
            // makes a fault found early and one found at the end compare equal.
            o.value = {};
        }
        // Read after both paths, so a faulted sequence is checked for its flags too, along with
        // those left by the first multiply.
        o.status = arithmetic_flags();
        return o;
    }

    // Runs the chain twice from the same control word and first multiply, once through fp_mul and
    // once fused, and wants equal outcomes.
    void expect_same(const Chain& c, uint16_t control, ExtendedReal before_a, ExtendedReal before_b,
                     const std::string& what) {
        Outcome stepped = outcome(control, before_a, before_b, [&] {
            ExtendedReal v = c.start;
            for (int i = 0; i < c.count; ++i) v = fp_mul(v, *c.factors[i]);
            return v;
        });
        Outcome fused = outcome(control, before_a, before_b,
                                [&] { return fp_multiply_chain(c.start, c.factors, c.count); });
        EXPECT_EQ(stepped, fused) << what << std::hex << " control " << control << ": stepped "
                                  << stepped.value.sign_exponent << ":" << stepped.value.significand << " status "
                                  << stepped.status << " error " << stepped.error << ", fused "
                                  << fused.value.sign_exponent << ":" << fused.value.significand << " status "
                                  << fused.status << " error " << fused.error;
    }
};

// clang-format off
constexpr uint16_t unit_control_words[] = {
    0x1332, 0x1332, 0x1332,  // the program's word: invalid, zero divide and overflow unmasked
    0x1732, 0x1B32, 0x1F32,  // directed rounding: an overflow gives the largest value
    0x1032, 0x1232,          // 24 and 53 bits
    0x133F,                  // all masked
    0x1322, 0x1330, 0x1312,  // underflow, denormal, precision unmasked
};
// clang-format on

TEST_P(FusedUnit, ChainLeavesTheValueFlagsAndErrorOfItsSteps) {
    Random random(2024);
    // Stops at the first failing case, since one case already prints both outcomes in full.
    for (int n = 0; n < 3000 && !HasFailure(); ++n) {
        Chain c = random_chain(random);
        // The program's own word fills three of the twelve entries, so it is drawn more often than
        // each of the others.
        uint16_t control = unit_control_words[random.below(12)];
        ExtendedReal before_a = arithmetic_operands::operand(random);
        ExtendedReal before_b = arithmetic_operands::operand(random, &before_a);
        expect_same(c, control, before_a, before_b, "case " + std::to_string(n));
    }
}

// Puts the fault at a known step, where random chains would seldom have it. With overflow
// unmasked, 2^16383 * 2 must end the chain even though the next factor would bring the product
// back into range.
TEST_P(FusedUnit, FaultInsideTheChainStopsItThere) {
    constexpr ExtendedReal huge = x(0x7FFE, 0x8000000000000000);
    constexpr ExtendedReal half = x(0x3FFE, 0x8000000000000000);
    // Last factor of the first row. A fused chain that ran on after the overflow would touch it
    // and leave a denormal flag that the stepped chain does not have.
    constexpr ExtendedReal denormal = x(0x0000, 0x0000000000000001);
    struct Case {
        const char* what;
        ExtendedReal start, f0, f1, f2;
        int count;
    };
    // clang-format off
    const Case cases[] = {
        // what                                       start      f0              f1        f2        count
        {"overflow in the first step, then halved",  huge,      two,            half,     denormal, 3},
        {"overflow in the last step",                half,      two,            huge,     two,      3},
        {"infinity times zero in the second step",   infinity,  two,            zero,     half,     3},
        {"signalling NaN factor after a product",    two,       half,           signalling_nan, two, 3},
        {"infinity through the chain unflagged",     infinity,  half,           two,      half,     3},
        {"a plain chain",                            one,       two,            half,     two,      3},
    };
    // clang-format on
    for (const Case& k : cases) {
        Chain c;
        c.start = k.start;
        c.factor_values[0] = k.f0;
        c.factor_values[1] = k.f1;
        c.factor_values[2] = k.f2;
        for (int i = 0; i < 3; ++i) c.factors[i] = &c.factor_values[i];
        c.count = k.count;
        // The first four words leave overflow and invalid unmasked and go through the four
        // rounding modes; the last masks everything, so the same chains run to their end. The
        // first multiply is 1 * 1, which is exact and leaves no flags.
        for (uint16_t control : {uint16_t{0x1332}, uint16_t{0x1F32}, uint16_t{0x1732}, uint16_t{0x1B32}, uint16_t{0x133F}})
            expect_same(c, control, one, one, k.what);
    }
}

// A limit for the chain's store: the largest double (as numeric entry
// uses it), another positive double, or any operand.
ExtendedReal random_limit(Random& random) {
    // Cases 2 and 3 both fall to the default, so half of the draws allow any operand as the limit.
    switch (random.below(4)) {
    // Exponent 1023 with the top 53 bits set; the low 11 bits, which a double cannot hold, are
    // clear.
    case 0: return x(0x43FE, 0xFFFFFFFFFFFFF800);
    // The exponents run from 3C01h to 43FEh, which is -1022 to 1023, the normal range of a double.
    // Setting the top bit makes the significand normal, and clearing the low 11 bits leaves the 53
    // that a double holds.
    case 1: return x(static_cast<uint16_t>(0x3C01 + random.below(0x7FE)), (random.next() | 0x8000000000000000) & ~0x7FFull);
    default: return arithmetic_operands::operand(random);
    }
}

// Ranks the bit patterns, sign and exponent first, and not the numbers. A set sign bit therefore
// ranks above every positive value, and a NaN has a definite place instead of being unordered. An
// equal pattern counts as reached.
bool at_least(ExtendedReal a, ExtendedReal b) {
    if (a.sign_exponent != b.sign_exponent) return a.sign_exponent > b.sign_exponent;
    return a.significand >= b.significand;
}

// Chains whose middle product overflows or underflows although the last
// one is in range, and chains that end right at the limit.
Chain edge_chain(int n) {
    // Squared, this is 2^32000, beyond the largest extended exponent of 16383, although two
    // factors of 2^-16000 would bring the product back to 1.
    constexpr ExtendedReal huge = x(0x7E7F, 0x8000000000000000);  // 2^16000
    constexpr ExtendedReal tiny = x(0x017F, 0x8000000000000000);  // 2^-16000
    constexpr ExtendedReal largest_double = x(0x43FE, 0xFFFFFFFFFFFFF800);
    // One unit in the last of the 64 bits below the limit. At 64-bit precision it passes the limit
    // check, and a store to nearest then rounds it up to the largest double itself, so the check
    // has to come before that rounding.
    constexpr ExtendedReal just_below = x(0x43FE, 0xFFFFFFFFFFFFF7FF);
    // clang-format off
    const ExtendedReal rows[][4] = {
        // start           f0     f1     f2
        {huge,             huge,  tiny,  tiny},
        {tiny,             tiny,  huge,  huge},
        {largest_double,   one,   one,   one},
        {just_below,       one,   one,   one},
        {one,              huge,  tiny,  largest_double},
    };
    // clang-format on
    Chain c;
    // Five consecutive values of n go through the five rows.
    const ExtendedReal* row = rows[n % 5];
    c.start = row[0];
    for (int i = 0; i < 3; ++i) {
        c.factor_values[i] = row[i + 1];
        c.factors[i] = &c.factor_values[i];
    }
    c.count = 3;
    return c;
}

TEST_P(FusedUnit, ChainToDoubleLeavesTheStoreAndFlagsOfItsSteps) {
    Random random(99);
    for (int n = 0; n < 3000 && !HasFailure(); ++n) {
        Chain c = n < 40 ? edge_chain(n) : random_chain(random);
        ExtendedReal limit = n < 40 ? x(0x43FE, 0xFFFFFFFFFFFFF800) : random_limit(random);
        // n / 5 keeps one control word for all five rows before moving on, so the 40 fixed cases
        // pair each row with the first eight entries.
        uint16_t control = n < 40 ? unit_control_words[n / 5 % 12] : unit_control_words[random.below(12)];
        ExtendedReal before_a = arithmetic_operands::operand(random);
        ExtendedReal before_b = arithmetic_operands::operand(random, &before_a);
        // The outcome's value: the stored bits, and 1 in the high half when stored.
        auto stepped = outcome(control, before_a, before_b, [&] {
            ExtendedReal v = c.start;
            for (int i = 0; i < c.count; ++i) v = fp_mul(v, *c.factors[i]);
            // At or above the limit nothing is stored, so the store cannot add flags of its own to
            // the status.
            if (at_least(v, limit)) return ExtendedReal{};
            // The 1 tells a stored zero, whose bits are all clear, from a store that was refused.
            return ExtendedReal{fp_store_double(v), 1};
        });
        auto fused = outcome(control, before_a, before_b, [&] {
            uint64_t bits = 0;
            bool stored = fp_multiply_chain_to_double(c.start, c.factors, c.count, limit, bits);
            // The bits are used only when the call reports a store, so a refusal compares equal to
            // the empty value of the stepped run.
            return stored ? ExtendedReal{bits, 1} : ExtendedReal{};
        });
        EXPECT_EQ(stepped, fused) << "case " << n << std::hex << " control " << control << ": stepped "
                                  << stepped.value.sign_exponent << ":" << stepped.value.significand << " status "
                                  << stepped.status << " error " << stepped.error << ", fused "
                                  << fused.value.sign_exponent << ":" << fused.value.significand << " status "
                                  << fused.status << " error " << fused.error;
    }
}

// Checks the direct step from double bits to single bits against widening to extended and storing
// from there. The widening can raise flags too, as with a subnormal or a signalling NaN, and the
// fused call has to leave the same ones.
TEST_P(FusedUnit, StoreSingleOfDoubleLeavesTheStoreAndFlagsOfItsSteps) {
    Random random(5);
    // Around the Single's overflow, its smallest normal and the double's
    // subnormals, then random patterns.
    const uint64_t edges[] = {0x47EFFFFFE0000000, 0x47EFFFFFF0000000, 0xC7F0000000000000, 0x3810000000000000,
                              0x380FFFFFF0000000, 0x0000000000000001, 0x8000000000000000, 0x7FF0000000000000,
                              0x7FF4000000000000, 0xFFF8000000000000, 0x3FF0000010000000, 0x7FEFFFFFFFFFFFFF};
    for (int n = 0; n < 4000 && !HasFailure(); ++n) {
        // The twelve edges come first. One is 1 + 2^-24, a tie that goes to 1 when rounding to
        // nearest; another is 380FFFFFF0000000h, just under the smallest normal single, which to
        // nearest rounds up to that normal value.
        uint64_t bits = n < 12 ? edges[n] : arithmetic_operands::double_bits(random);
        uint16_t control = unit_control_words[random.below(12)];
        ExtendedReal before_a = arithmetic_operands::operand(random);
        ExtendedReal before_b = arithmetic_operands::operand(random, &before_a);
        // The 32 bits of the single travel in the significand, so the comparison of extended
        // outcomes serves here as well.
        auto stepped = outcome(control, before_a, before_b,
                               [&] { return ExtendedReal{store_single(extended_of_double(bits)).bits, 0}; });
        auto fused =
            outcome(control, before_a, before_b, [&] { return ExtendedReal{fp_store_single_of_double(bits).bits, 0}; });
        EXPECT_EQ(stepped, fused) << std::hex << bits << " control " << control << ": stepped "
                                  << stepped.value.significand << " status " << stepped.status << " error "
                                  << stepped.error << ", fused " << fused.value.significand << " status "
                                  << fused.status << " error " << fused.error;
    }
}

INSTANTIATE_TEST_SUITE_P(BothModes, FusedUnit, testing::ValuesIn(test_engines::built), test_engines::name);

}  // namespace
