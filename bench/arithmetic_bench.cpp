// The arithmetic unit's cost per operation on both engines, beside the
// anchors that numeric entry and number display are measured against
// (std::from_chars and std::to_chars of a float).
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>

#include "arithmetic/arithmetic.h"
#include "arithmetic/fused_operations.h"
#include "arithmetic/x87_engines.h"

namespace {

// Times the formula degrees + minutes / 60 + seconds / 3600, the single operations it is built
// from and chains of multiplications, with a row per engine: argument 0 is hardware, 1 is
// software. Each body prepares its operands and engine before the timed loop, then steps through a
// small table with an index mask and hands the result to DoNotOptimize so the work is kept. The
// selected engine and the operand table are shared by the benchmarks, so a body sets up what it
// uses again. The two anchors take no engine argument.
constexpr Single sixty = {0x42700000};
constexpr Single thirty_six_hundred = {0x45610000};

// Entries of the dialogue: 215 32 53, 94 20 48, 45 30 30, 3.4E38 1E32 0.
struct Entry {
    Single degrees, minutes, seconds;
};
constexpr Entry entries[] = {
    {{0x43570000}, {0x42000000}, {0x42540000}},
    {{0x42BC0000}, {0x41A00000}, {0x42400000}},
    {{0x42340000}, {0x41F00000}, {0x41F00000}},
    {{0x7F7FFFFF}, {0x749DC5AE}, {0x00000000}},
};

// Makes the engine current, then resets the arithmetic state so nothing carries over from an
// earlier benchmark. On false the run is already marked as skipped, and the caller must return
// before its loop.
bool use(benchmark::State& state, EngineKind engine) {
    if (!engine_available(engine)) {
        state.SkipWithError("no x87 unit on this host");
        return false;
    }
    select_engine(engine);
    reset_arithmetic();
    return true;
}

EngineKind engine_of(const benchmark::State& state) {
    return state.range(0) == 0 ? EngineKind::Hardware : EngineKind::Software;
}

void BM_Formula(benchmark::State& state) {
    if (!use(state, engine_of(state))) return;
    size_t i = 0;
    for (auto _ : state) {
        // The mask 3 works because the table has exactly four entries; another size needs another
        // index.
        const Entry& e = entries[i++ & 3];
        // For the first entry: 32 / 60 = 0.5333, plus 215 gives 215.5333, plus 53 / 3600 = 0.0147
        // gives about 215.548. Intermediate results stay ExtendedReal, and only the sum is
        // narrowed to a Single.
        ExtendedReal t1 = fp_div(fp_load_single(e.minutes), fp_load_single(sixty));
        ExtendedReal t2 = fp_add(t1, fp_load_single(e.degrees));
        ExtendedReal t3 = fp_div(fp_load_single(e.seconds), fp_load_single(thirty_six_hundred));
        Single result = store_single(fp_add(t2, t3));
        // Inside the loop, so the wait counts as part of the formula's cost.
        arithmetic_wait();
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_Formula)->ArgName("software")->Arg(0)->Arg(1);

// Operands: a spread of values from the formula's range.
ExtendedReal operands[8];
// Leaves the software engine selected, so it must run before use(); called after it, the hardware
// row would measure software. Loading in software gives both rows the same operands and needs no
// x87 unit.
void fill_operands() {
    select_engine(EngineKind::Software);
    const uint32_t bits[8] = {0x43570000, 0x42000000, 0x3EAAAAAB, 0x4C000001, 0x42BCB17E, 0x3F800001, 0x45610000, 0x3DCCCCCD};
    for (int k = 0; k < 8; ++k) operands[k] = fp_load_single({bits[k]});
}

template <ExtendedReal (*operation)(ExtendedReal, ExtendedReal)>
void BM_Operation(benchmark::State& state) {
    fill_operands();
    if (!use(state, engine_of(state))) return;
    size_t i = 0;
    for (auto _ : state) {
        // Pairs each operand with the one three places on, wrapping at eight: i = 6 takes operands
        // 6 and 1, 3600 and 32. No operand is zero, so the division row never divides by zero.
        ExtendedReal r = operation(operands[i & 7], operands[(i + 3) & 7]);
        ++i;
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_Operation<fp_add>)->Name("BM_Add")->ArgName("software")->Arg(0)->Arg(1);
BENCHMARK(BM_Operation<fp_sub>)->Name("BM_Sub")->ArgName("software")->Arg(0)->Arg(1);
BENCHMARK(BM_Operation<fp_mul>)->Name("BM_Mul")->ArgName("software")->Arg(0)->Arg(1);
BENCHMARK(BM_Operation<fp_div>)->Name("BM_Div")->ArgName("software")->Arg(0)->Arg(1);

void BM_LoadSingle(benchmark::State& state) {
    if (!use(state, engine_of(state))) return;
    size_t i = 0;
    for (auto _ : state) {
        ExtendedReal r = fp_load_single(entries[i++ & 3].minutes);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_LoadSingle)->ArgName("software")->Arg(0)->Arg(1);

void BM_StoreSingle(benchmark::State& state) {
    fill_operands();
    if (!use(state, engine_of(state))) return;
    size_t i = 0;
    for (auto _ : state) {
        // The operands were loaded from Singles, so each fits the narrower format exactly and this
        // store has nothing to round.
        Single r = store_single(operands[i++ & 7]);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_StoreSingle)->ArgName("software")->Arg(0)->Arg(1);

void BM_StoreDouble(benchmark::State& state) {
    fill_operands();
    if (!use(state, engine_of(state))) return;
    size_t i = 0;
    for (auto _ : state) {
        uint64_t r = fp_store_double(operands[i++ & 7]);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_StoreDouble)->ArgName("software")->Arg(0)->Arg(1);

void BM_Compare(benchmark::State& state) {
    fill_operands();
    if (!use(state, engine_of(state))) return;
    size_t i = 0;
    for (auto _ : state) {
        // The offset of 5 never pairs an operand with itself, and the eight values differ, so the
        // equal case is not measured.
        int r = fp_compare(operands[i & 7], operands[(i + 5) & 7]);
        ++i;
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_Compare)->ArgName("software")->Arg(0)->Arg(1);

// The raw engines without the unit's bookkeeping.
void BM_RawDiv(benchmark::State& state) {
    fill_operands();
    // The engine is passed with each call, so use() is not needed here and the selection left by
    // fill_operands() has no effect on the division.
    EngineKind engine = engine_of(state);
    if (!engine_available(engine)) {
        state.SkipWithError("no x87 unit on this host");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        // Cleared on each pass so that flags from one division don't reach the next.
        uint16_t flags = 0;
        ExtendedReal r = x87_raw::arithmetic(engine, x87_raw::Operation::Div, operands[i & 7], operands[(i + 3) & 7],
                                             0x133F, flags);
        ++i;
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(flags);
    }
}
BENCHMARK(BM_RawDiv)->ArgName("software")->Arg(0)->Arg(1);

// --- anchors ----------------------------------------------------------------

const char* const texts[] = {"215.548", "45.50834", "3.402823E+38", "1E-38"};

void BM_Anchor_FromChars(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        const char* t = texts[i++ & 3];
        float f = 0;
        // Finding the end of the text is part of the timed work, since from_chars takes a range
        // and not a terminated string.
        std::from_chars(t, t + std::char_traits<char>::length(t), f);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_Anchor_FromChars);

void BM_Anchor_ToChars(benchmark::State& state) {
    const float values[] = {215.54805f, 45.508335f, 3.4028235e38f, 2.777374e-42f};
    size_t i = 0;
    char buffer[32];
    for (auto _ : state) {
        // With no format or precision given, to_chars writes the shortest text that reads back to
        // the same float. It adds no terminator; the end is in r.
        auto r = std::to_chars(buffer, buffer + sizeof buffer, values[i++ & 3]);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_Anchor_ToChars);

// Three multiplications by powers of ten (10^5, 10^16, 10^128 as numeric
// entry meets them), step by step and as one fused chain; then the same with
// the store to a double that ends numeric entry's scaling.
constexpr ExtendedReal chain_factors[3] = {
    {0xC350000000000000, 0x400F},
    {0x8E1BC9BF04000000, 0x4034},
    {0x93BA47C980E98CE0, 0x41A8},
};
constexpr ExtendedReal largest_double = {0xFFFFFFFFFFFFF800, 0x43FE};

void BM_ChainSteps(benchmark::State& state) {
    fill_operands();
    if (!use(state, engine_of(state))) return;
    size_t i = 0;
    for (auto _ : state) {
        ExtendedReal r = operands[i++ & 7];
        // Each product feeds the next call: 215 becomes 2.15E7, then 2.15E23, then 2.15E151.
        for (const ExtendedReal& f : chain_factors) r = fp_mul(r, f);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ChainSteps)->ArgName("software")->Arg(0)->Arg(1);

void BM_ChainFused(benchmark::State& state) {
    fill_operands();
    if (!use(state, engine_of(state))) return;
    // Built before the loop, so only the chain call is timed. The count passed with it must match
    // this array.
    const ExtendedReal* factors[3] = {&chain_factors[0], &chain_factors[1], &chain_factors[2]};
    size_t i = 0;
    for (auto _ : state) {
        ExtendedReal r = fp_multiply_chain(operands[i++ & 7], factors, 3);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ChainFused)->ArgName("software")->Arg(0)->Arg(1);

void BM_ChainToDoubleSteps(benchmark::State& state) {
    fill_operands();
    if (!use(state, engine_of(state))) return;
    size_t i = 0;
    for (auto _ : state) {
        ExtendedReal r = operands[i++ & 7];
        for (const ExtendedReal& f : chain_factors) r = fp_mul(r, f);
        uint64_t bits = 0;
        // Comparing the sign and exponent word alone is enough for these positive operands: the
        // largest product is near 3.4E156, far below the limit, so the store runs on every pass.
        if (r.sign_exponent < largest_double.sign_exponent) bits = fp_store_double(r);
        benchmark::DoNotOptimize(bits);
    }
}
BENCHMARK(BM_ChainToDoubleSteps)->ArgName("software")->Arg(0)->Arg(1);

void BM_ChainToDoubleFused(benchmark::State& state) {
    fill_operands();
    if (!use(state, engine_of(state))) return;
    const ExtendedReal* factors[3] = {&chain_factors[0], &chain_factors[1], &chain_factors[2]};
    size_t i = 0;
    for (auto _ : state) {
        uint64_t bits = 0;
        // The limit goes into the call, and the result comes back through bits, set to 0
        // beforehand so that a defined value is kept in either case.
        fp_multiply_chain_to_double(operands[i++ & 7], factors, 3, largest_double, bits);
        benchmark::DoNotOptimize(bits);
    }
}
BENCHMARK(BM_ChainToDoubleFused)->ArgName("software")->Arg(0)->Arg(1);

}  // namespace
