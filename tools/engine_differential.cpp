// A long differential run of the two arithmetic engines: random and edge
// operands, every operation, all precisions and rounding modes. Prints the
// number of operations, of mismatches in value bits or exception flags, and
// the time taken.
//
//   engine_differential [count [threads [seed]]]   (count default 100000000)
//   engine_differential --help
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "../tests/arithmetic/arithmetic_operands.h"
#include "arithmetic/arithmetic.h"

namespace {

// Splits the requested number of operations over threads, each with its own random source. A
// thread draws a case, runs it through the hardware and then the software engine, and compares the
// two outcomes. Differences are counted per thread and added to a shared total, and the first
// twenty are printed under a lock. The exit status is 0 for agreement, 1 for a mismatch and 2 when
// no comparison took place.
constexpr const char* usage =
    "usage: engine_differential [COUNT [THREADS [SEED]]]\n"
    "  COUNT operations (default 100000000) on THREADS threads (default: one a\n"
    "  processor), random and edge operands from SEED, through both arithmetic\n"
    "  engines; exit 0 when every result and flag agrees, 1 when one does not\n";

// A whole number (decimal, 0x hexadecimal or 0 octal), or nothing.
bool read_number(const char* text, uint64_t& value) {
    // strtoull accepts a minus sign and wraps the result, so "-1" would become an enormous count.
    if (*text == '\0' || *text == '-') return false;
    char* end = nullptr;
    value = std::strtoull(text, &end, 0);
    // The whole text must be used up: "100x" is refused.
    return *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    // Defaults in the order of the arguments; those given overwrite them in place.
    uint64_t values[3] = {100000000ull, std::thread::hardware_concurrency(), 0x5EED0087ull};
    if (argc > 4) {
        std::fputs(usage, stderr);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        if (!read_number(argv[i], values[i - 1])) {
            std::fprintf(stderr, "engine_differential: not a number: %s\n%s", argv[i], usage);
            return 2;
        }
    }
    if (!engine_available(EngineKind::Hardware)) {
        std::printf("no x87 on this host: nothing to compare against\n");
        return 2;
    }
    uint64_t count = values[0];
    unsigned threads = static_cast<unsigned>(values[1]);
    uint64_t seed = values[2];
    // Reached when 0 is given or the processor count is unknown; the division below needs at least
    // one.
    if (threads == 0) threads = 1;

    std::atomic<uint64_t> mismatches{0};
    std::mutex print_lock;
    unsigned printed = 0;
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        // The remainder goes to the first threads: 10 operations on 4 threads are 3, 3, 2 and 2.
        uint64_t share = count / threads + (t < count % threads ? 1 : 0);
        // t and share are copied because they change or end while the thread runs; the rest
        // outlives the joins.
        workers.emplace_back([&, t, share] {
            arithmetic_operands::Random random(seed + 0x1000003ull * t);
            uint64_t local = 0;
            for (uint64_t i = 0; i < share; ++i) {
                arithmetic_operands::Case c = arithmetic_operands::random_case(random);
                arithmetic_operands::Outcome hw = arithmetic_operands::run(EngineKind::Hardware, c);
                arithmetic_operands::Outcome sw = arithmetic_operands::run(EngineKind::Software, c);
                if (hw == sw) continue;
                ++local;
                std::lock_guard<std::mutex> lock(print_lock);
                if (printed < 20) {
                    ++printed;
                    std::printf("mismatch: %s\n", arithmetic_operands::describe(c, hw, sw).c_str());
                }
            }
            // Added once per thread, which keeps the shared counter out of the loop.
            mismatches += local;
        });
    }
    for (std::thread& w : workers) w.join();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("operations: %llu  mismatches: %llu  threads: %u  time: %.2f s\n",
                static_cast<unsigned long long>(count), static_cast<unsigned long long>(mismatches.load()), threads,
                seconds);
    return mismatches.load() == 0 ? 0 : 1;
}
