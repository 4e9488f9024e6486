// Work in jobs on several threads, the results taken in the order the jobs
// were given: a ring of job slots that one thread fills and empties, and
// worker threads that run each filled slot.
//
// The filling thread takes a free slot (emptying the oldest first when all
// are in use), fills it and submits it; it empties the slots in the order it
// submitted them, each once its work is done. So at most `slots` jobs are in
// memory at any time, however long the input.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

template <typename Job>
class OrderedJobs {
public:
    // `work(job)` runs on one of `threads` worker threads, each of which
    // calls `start()` once before its first job (and holds what it makes
    // for its whole life through the thread's own state).
    OrderedJobs(unsigned threads, size_t slots, std::function<void(Job&)> work, std::function<void()> start = {})
        : work_(std::move(work)), slots_(slots), queue_(slots) {
        for (size_t n = 0; n < slots; ++n) slots_[n].job = std::make_unique<Job>();
        for (unsigned n = 0; n < threads; ++n) workers_.emplace_back([this, start] { run_worker(start); });
    }
    ~OrderedJobs() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        to_do_.notify_all();
        for (std::thread& worker : workers_) worker.join();
    }
    OrderedJobs(const OrderedJobs&) = delete;
    OrderedJobs& operator=(const OrderedJobs&) = delete;

    // A free slot to fill; when every slot is in use, the oldest is waited
    // for and given to `take` first.
    Job& free_slot(const std::function<void(Job&)>& take) {
        if (in_use_ == slots_.size()) take_oldest(take);
        return *slots_[(oldest_ + in_use_) % slots_.size()].job;
    }
    // The slot free_slot gave, filled: its work may start.
    void submit() {
        Slot& slot = slots_[(oldest_ + in_use_) % slots_.size()];
        ++in_use_;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            slot.done = false;
            queue_[(queue_first_ + queued_++) % queue_.size()] = &slot;
        }
        to_do_.notify_one();
    }
    // Every submitted job, in order, to `take`.
    void drain(const std::function<void(Job&)>& take) {
        while (in_use_ > 0) take_oldest(take);
    }
    size_t in_use() const { return in_use_; }

private:
    struct Slot {
        std::unique_ptr<Job> job;
        bool done = false;
    };

    void take_oldest(const std::function<void(Job&)>& take) {
        Slot& slot = slots_[oldest_];
        {
            std::unique_lock<std::mutex> lock(mutex_);
            finished_.wait(lock, [&] { return slot.done; });
        }
        take(*slot.job);
        oldest_ = (oldest_ + 1) % slots_.size();
        --in_use_;
    }

    void run_worker(const std::function<void()>& start) {
        if (start) start();
        for (;;) {
            Slot* slot;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                to_do_.wait(lock, [&] { return stopping_ || queued_ > 0; });
                if (queued_ == 0) return;
                slot = queue_[queue_first_];
                queue_first_ = (queue_first_ + 1) % queue_.size();
                --queued_;
            }
            work_(*slot->job);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                slot->done = true;
            }
            finished_.notify_all();
        }
    }

    std::function<void(Job&)> work_;
    std::vector<Slot> slots_;
    // The filling thread's own: the oldest slot in use and how many are.
    size_t oldest_ = 0, in_use_ = 0;
    std::mutex mutex_;
    std::condition_variable to_do_, finished_;
    // The submitted slots not yet taken by a worker, in order: a ring as
    // long as the slots', so that no job allocates.
    std::vector<Slot*> queue_;
    size_t queue_first_ = 0, queued_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};
