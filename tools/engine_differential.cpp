// A long differential run of the two arithmetic engines: random and edge
// operands, every operation, all precisions and rounding modes. Prints the
// number of operations, of mismatches in value bits or exception flags, and
// the time taken.
//
//   engine_differential [count [threads [seed]]]   (count default 100000000)
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "../tests/arithmetic/arithmetic_operands.h"
#include "arithmetic/arithmetic.h"

// Returns 2 when the hardware engine is not available, 1 when at least one case disagreed and 0
// when none did. Each worker draws its own stream of cases and runs every case through both
// engines; the workers write in common only the mismatch total and, under the lock, the printed
// lines with their counter.
int main(int argc, char** argv) {
    if (!engine_available(EngineKind::Hardware)) {
        std::printf("no x87 on this host: nothing to compare against\n");
        return 2;
    }
    uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 0) : 100000000ull;
    unsigned threads = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 0)) : std::thread::hardware_concurrency();
    uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 0) : 0x5EED0087ull;
    // hardware_concurrency may return 0, and an argument that is no number parses as 0; the shares
    // below divide by this.
    if (threads == 0) threads = 1;

    std::atomic<uint64_t> mismatches{0};
    std::mutex print_lock;
    unsigned printed = 0;
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        // The remainder goes to the first workers, so the shares add up to count: 10 cases on 4
        // threads give 3, 3, 2, 2.
        uint64_t share = count / threads + (t < count % threads ? 1 : 0);
        workers.emplace_back([&, t, share] {
            // The stream follows from seed and worker number, so repeating a run takes the same
            // thread count too.
            arithmetic_operands::Random random(seed + 0x1000003ull * t);
            uint64_t local = 0;
            for (uint64_t i = 0; i < share; ++i) {
                arithmetic_operands::Case c = arithmetic_operands::random_case(random);
                arithmetic_operands::Outcome hw = arithmetic_operands::run(EngineKind::Hardware, c);
                arithmetic_operands::Outcome sw = arithmetic_operands::run(EngineKind::Software, c);
                if (hw == sw) continue;
                ++local;
                // The lock covers test and increment together, which holds the output to 20 lines
                // over all workers; counting goes on.
                std::lock_guard<std::mutex> lock(print_lock);
                if (printed < 20) {
                    ++printed;
                    std::printf("mismatch: %s\n", arithmetic_operands::describe(c, hw, sw).c_str());
                }
            }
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
