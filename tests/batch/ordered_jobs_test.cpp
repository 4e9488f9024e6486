#include "batch/ordered_jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// A job numbered by the filling thread; its work leaves a value made from
// the number and notes that it ran, and on which thread.
struct NumberedJob {
    uint64_t number = 0;
    uint64_t value = 0;
};

uint64_t scrambled(uint64_t n) {
    n ^= n >> 33;
    n *= 0xff51afd7ed558ccdULL;
    return n ^ (n >> 29);
}

struct Runs {
    std::vector<std::atomic<int>> count;
    std::mutex mutex;
    std::set<std::thread::id> threads;
    explicit Runs(size_t jobs) : count(jobs) {}
};

struct JobsCase {
    unsigned threads;
    size_t slots;
};

class OrderedJobsRuns : public testing::TestWithParam<JobsCase> {};

// Every job runs exactly once, whichever thread takes it (a worker, or the
// filling thread while it waits for the oldest or calls help()), and the
// jobs are taken in the order given, each with its own work's value, on no
// more threads than asked.
TEST_P(OrderedJobsRuns, EachJobOnceAndTakenInOrder) {
    const JobsCase& c = GetParam();
    constexpr uint64_t jobs = 8000;
    Runs runs(jobs);
    {
        OrderedJobs<NumberedJob> ring(c.threads, c.slots, [&runs](NumberedJob& job) {
            // Uneven work, so that jobs end out of their order.
            uint64_t value = job.number;
            for (uint64_t n = 0; n < job.number % 61 * 40; ++n) value = scrambled(value);
            job.value = scrambled(value);
            runs.count[job.number].fetch_add(1);
            std::lock_guard<std::mutex> lock(runs.mutex);
            runs.threads.insert(std::this_thread::get_id());
        });
        uint64_t next_taken = 0;
        auto take = [&](NumberedJob& job) {
            ASSERT_EQ(job.number, next_taken);
            uint64_t wanted = job.number;
            for (uint64_t n = 0; n < job.number % 61 * 40; ++n) wanted = scrambled(wanted);
            ASSERT_EQ(job.value, scrambled(wanted)) << "job " << job.number;
            ++next_taken;
        };
        for (uint64_t n = 0; n < jobs; ++n) {
            NumberedJob& job = ring.free_slot(take);
            job.number = n;
            job.value = 0;
            ring.submit();
            ASSERT_LE(ring.in_use(), c.slots);
            if (n % 5 == 0) ring.help();
        }
        ring.drain(take);
        EXPECT_EQ(ring.in_use(), 0u);
        EXPECT_EQ(next_taken, jobs);
        EXPECT_FALSE(ring.help()) << "nothing is left to run";
    }
    for (uint64_t n = 0; n < jobs; ++n) ASSERT_EQ(runs.count[n].load(), 1) << "job " << n;
    EXPECT_LE(runs.threads.size(), c.threads);
    if (c.threads == 1) {
        EXPECT_EQ(*runs.threads.begin(), std::this_thread::get_id()) << "no worker: the filler runs all";
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(ThreadsAndSlots, OrderedJobsRuns, testing::Values(
    //        threads  slots
    JobsCase{ 1,       1  },
    JobsCase{ 1,       5  },
    JobsCase{ 2,       1  },
    JobsCase{ 2,       3  },
    JobsCase{ 4,       20 },
    JobsCase{ 8,       2  },
    JobsCase{ 8,       36 }));
// clang-format on

// `threads` jobs are in work at once, and never more: the filling thread,
// while it waits for the oldest, is one of the threads at work, not one
// beside them. Each job waits (at most a few seconds) until as many jobs as
// threads are in work; with one thread short, all of them would wait out
// their time.
TEST(OrderedJobs, AsManyJobsAtOnceAsThreads) {
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
        std::mutex mutex;
        std::condition_variable changed;
        unsigned at_work = 0, most_at_work = 0, waited_out = 0;
        {
            OrderedJobs<NumberedJob> ring(threads, 2 * size_t{threads}, [&](NumberedJob& job) {
                std::unique_lock<std::mutex> lock(mutex);
                most_at_work = std::max(most_at_work, ++at_work);
                changed.notify_all();
                // Only the first `threads` jobs wait for each other.
                if (job.number < threads &&
                    !changed.wait_for(lock, std::chrono::seconds(5), [&] { return most_at_work >= threads; }))
                    ++waited_out;
                --at_work;
            });
            for (uint64_t n = 0; n < 4 * uint64_t{threads}; ++n) {
                ring.free_slot([](NumberedJob&) {}).number = n;
                ring.submit();
            }
            ring.drain([](NumberedJob&) {});
        }
        EXPECT_EQ(waited_out, 0u) << threads << " threads";
        EXPECT_EQ(most_at_work, threads) << threads << " threads";
    }
}

}  // namespace
