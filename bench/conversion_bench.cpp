// Numeric entry (the reading and the conversion of one field) and number display
// (format_single) on both arithmetic engines, side by side with the C++
// library's std::from_chars<float>, std::to_chars(float) shortest and
// std::to_chars(float, general, 7) on the same inputs, and with fast_float's from_chars where its Debian package
// (libfast-float-dev) is installed. Entry runs on two samples: the mixed
// one below, and the degrees, minutes and seconds fields of batch rows.
// After the runs a summary gives each conversion's processor time per value
// as a ratio to the library's.
//
//   conversion_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#if __has_include(<fast_float/fast_float.h>)
#include <fast_float/fast_float.h>
#define DMSCONV_BENCH_FAST_FLOAT 1
#endif

#include "decimal/display_digits.h"
#include "decimal/field_conversion.h"
#include "arithmetic/arithmetic.h"

namespace {

constexpr size_t input_count = 4096;

// Finite Singles: half from the whole binary32 range (uniform bit patterns),
// half of the size the dialogue meets (0.001 to 100000).
const std::vector<Single>& sample_values() {
    static const std::vector<Single> values = [] {
        std::mt19937 random(12345);
        std::vector<Single> v;
        std::uniform_real_distribution<float> everyday(0.001f, 100000.0f);
        while (v.size() < input_count) {
            uint32_t bits = static_cast<uint32_t>(random());
            if ((bits & 0x7F800000) == 0x7F800000) continue;
            v.push_back(Single{bits});
            v.push_back(Single{std::bit_cast<uint32_t>(everyday(random))});
        }
        return v;
    }();
    return values;
}

// Entry texts: the sample values written with 9 significant digits (enough
// to come back to the same Single), as a user would type them, plus short
// integers like the dialogue's.
const std::vector<std::string>& sample_texts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        int n = 0;
        for (Single s : sample_values()) {
            char text[32];
            if (n++ % 4 == 0) {
                std::snprintf(text, sizeof text, "%d", n % 360);
            } else {
                std::snprintf(text, sizeof text, "%.9g", static_cast<double>(std::bit_cast<float>(s.bits)));
            }
            t.emplace_back(text);
        }
        return t;
    }();
    return texts;
}

// The fields of batch rows of one angle, as bench/batch_run.sh writes them:
// integer degrees and minutes, whole seconds, seconds with four decimals,
// and exponent forms, in turn.
const std::vector<std::string>& dms_texts() {
    static const std::vector<std::string> texts = [] {
        std::mt19937 random(54321);
        std::uniform_real_distribution<double> unit(0, 1);
        std::vector<std::string> t;
        for (size_t i = 0; t.size() < input_count; ++i) {
            int d = static_cast<int>(unit(random) * 360) - 180, m = static_cast<int>(unit(random) * 60);
            double sec = unit(random) * 60;
            char a[32], b[32], c[32];
            if (i % 3 == 0) {
                std::snprintf(a, sizeof a, "%d", d), std::snprintf(b, sizeof b, "%d", m);
                std::snprintf(c, sizeof c, "%d", static_cast<int>(sec));
            } else if (i % 3 == 1) {
                std::snprintf(a, sizeof a, "%d", d), std::snprintf(b, sizeof b, "%d", m);
                std::snprintf(c, sizeof c, "%.4f", sec);
            } else {
                std::snprintf(a, sizeof a, "%.2E", static_cast<double>(d));
                std::snprintf(b, sizeof b, "%.1E", static_cast<double>(m));
                std::snprintf(c, sizeof c, "%.5E", sec);
            }
            t.emplace_back(a), t.emplace_back(b), t.emplace_back(c);
        }
        return t;
    }();
    return texts;
}

using Sample = const std::vector<std::string>& (*)();

bool use_engine(benchmark::State& state, EngineKind kind) {
    if (!engine_available(kind)) {
        state.SkipWithError("engine not available");
        return false;
    }
    select_engine(kind);
    set_arithmetic_control(start_control_word);
    return true;
}

void entry_on(benchmark::State& state, EngineKind kind, Sample sample) {
    if (!use_engine(state, kind)) return;
    const auto& texts = sample();
    size_t i = 0;
    for (auto _ : state) {
        const std::string& text = texts[i++ % texts.size()];
        FieldRecord field = read_field(reinterpret_cast<const uint8_t*>(text.c_str()), 0);
        Single value = single_of_field(field);
        // Kept as a value, as a caller takes it: kept through the record
        // itself, the whole record would have to live in memory.
        size_t end = field.terminator_position;
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(end);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_EntryHardware(benchmark::State& state, Sample sample) { entry_on(state, EngineKind::Hardware, sample); }
void BM_EntrySoftware(benchmark::State& state, Sample sample) { entry_on(state, EngineKind::Software, sample); }

void BM_EntryFromChars(benchmark::State& state, Sample sample) {
    const auto& texts = sample();
    size_t i = 0;
    for (auto _ : state) {
        const std::string& text = texts[i++ % texts.size()];
        float value = 0;
        auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// Each writes into a buffer of its own, as the batch does.
void display_on(benchmark::State& state, EngineKind kind) {
    if (!use_engine(state, kind)) return;
    const auto& values = sample_values();
    size_t i = 0;
    for (auto _ : state) {
        char text[display_text_capacity];
        size_t length = format_single(values[i++ % values.size()], text);
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_DisplayHardware(benchmark::State& state) { display_on(state, EngineKind::Hardware); }
void BM_DisplaySoftware(benchmark::State& state) { display_on(state, EngineKind::Software); }

template <typename... Format>
void to_chars_on(benchmark::State& state, Format... format) {
    const auto& values = sample_values();
    size_t i = 0;
    for (auto _ : state) {
        char text[display_text_capacity];
        float value = std::bit_cast<float>(values[i++ % values.size()].bits);
        auto result = std::to_chars(text, text + sizeof text, value, format...);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_DisplayToChars(benchmark::State& state) { to_chars_on(state, std::chars_format::general, 7); }
void BM_DisplayToCharsShortest(benchmark::State& state) { to_chars_on(state); }

#ifdef DMSCONV_BENCH_FAST_FLOAT
void BM_EntryFastFloat(benchmark::State& state, Sample sample) {
    const auto& texts = sample();
    size_t i = 0;
    for (auto _ : state) {
        const std::string& text = texts[i++ % texts.size()];
        float value = 0;
        auto result = fast_float::from_chars(text.data(), text.data() + text.size(), value);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK_CAPTURE(BM_EntryFastFloat, mixed, sample_texts);
BENCHMARK_CAPTURE(BM_EntryFastFloat, dms, dms_texts);
#endif

BENCHMARK_CAPTURE(BM_EntryHardware, mixed, sample_texts);
BENCHMARK_CAPTURE(BM_EntrySoftware, mixed, sample_texts);
BENCHMARK_CAPTURE(BM_EntryFromChars, mixed, sample_texts);
BENCHMARK_CAPTURE(BM_EntryHardware, dms, dms_texts);
BENCHMARK_CAPTURE(BM_EntrySoftware, dms, dms_texts);
BENCHMARK_CAPTURE(BM_EntryFromChars, dms, dms_texts);
BENCHMARK(BM_DisplayHardware);
BENCHMARK(BM_DisplaySoftware);
BENCHMARK(BM_DisplayToChars);
BENCHMARK(BM_DisplayToCharsShortest);

// The console report, and the time per value of each run kept for the
// summary.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns_per_value;

    void ReportRuns(const std::vector<Run>& runs) override {
        // With --benchmark_repetitions the median stands for the run.
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            ns_per_value[run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args)] =
                run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void print_summary() const {
        std::printf("\nProcessor time per value (the CPU column: on a shared machine the wall time\nalso holds the waits for a turn) as a ratio to the C++ library on the same inputs:\n");
        for (const char* sample : {"mixed", "dms"}) {
            std::string s = sample;
            std::printf("  entry, %s sample:\n", sample);
            ratio("  hardware engine / std::from_chars<float>", "BM_EntryHardware/" + s, "BM_EntryFromChars/" + s);
            ratio("  software engine / std::from_chars<float>", "BM_EntrySoftware/" + s, "BM_EntryFromChars/" + s);
            ratio("  hardware engine / fast_float::from_chars", "BM_EntryHardware/" + s, "BM_EntryFastFloat/" + s);
            ratio("  software engine / fast_float::from_chars", "BM_EntrySoftware/" + s, "BM_EntryFastFloat/" + s);
            ratio("  fast_float::from_chars / std::from_chars<float>", "BM_EntryFastFloat/" + s, "BM_EntryFromChars/" + s);
        }
        ratio("display, hardware engine / std::to_chars(general, 7)", "BM_DisplayHardware", "BM_DisplayToChars");
        ratio("display, software engine / std::to_chars(general, 7)", "BM_DisplaySoftware", "BM_DisplayToChars");
        ratio("display, hardware engine / std::to_chars shortest", "BM_DisplayHardware", "BM_DisplayToCharsShortest");
        ratio("display, software engine / std::to_chars shortest", "BM_DisplaySoftware", "BM_DisplayToCharsShortest");
    }

private:
    void ratio(const char* label, const std::string& ours, const std::string& library) const {
        auto a = ns_per_value.find(ours);
        auto b = ns_per_value.find(library);
        if (a == ns_per_value.end() || b == ns_per_value.end() || b->second <= 0) return;
        std::printf("  %-55s %6.2f  (%.1f ns / %.1f ns)\n", label, a->second / b->second, a->second, b->second);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_summary();
    benchmark::Shutdown();
    return 0;
}
