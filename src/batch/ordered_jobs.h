// Work in jobs on several threads, the results taken in the order the jobs
// were given: a ring of job slots that one thread fills and empties, and
// worker threads that run each filled slot.
//
// The filling thread takes a free slot (emptying the oldest first when all
// are in use), fills it and submits it; it empties the slots in the order it
// submitted them, each once its work is done. So at most `slots` jobs are in
// memory at any time, however long the input.
//
// The filling thread is one of the threads that run the jobs: whenever it
// would wait for the oldest job, it runs the first submitted job that no
// worker has begun instead, and it may run one (help()) while it waits for
// its own input. So `threads` threads busy on jobs are the filling thread
// and `threads - 1` workers, not one thread more than the processors given.
// Each job runs once: it leaves the queue of submitted jobs under the lock,
// to whichever thread takes it first.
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
    // `work(job)` runs on the filling thread or on one of `threads - 1`
    // worker threads, each of which calls `start()` once before its first
    // job (and holds what it makes for its whole life through the thread's
    // own state); the filling thread has made its own already.
    OrderedJobs(unsigned threads, size_t slots, std::function<void(Job&)> work, std::function<void()> start = {})
        : work_(std::move(work)), slots_(slots), queue_(slots) {
        for (size_t n = 0; n < slots; ++n) slots_[n].job = std::make_unique<Job>();
        for (unsigned n = 1; n < threads; ++n) workers_.emplace_back([this, start] { run_worker(start); });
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
    // for (or run) and given to `take` first.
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
    // The first submitted job that no worker has begun, run on the filling
    // thread; false when there is none.
    bool help() {
        Slot* slot;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            slot = next_queued();
        }
        if (slot == nullptr) return false;
        run(*slot);
        return true;
    }
    size_t in_use() const { return in_use_; }

private:
    struct Slot {
        std::unique_ptr<Job> job;
        bool done = false;
    };

    // Taken off the queue; the caller holds the lock.
    Slot* next_queued() {
        if (queued_ == 0) return nullptr;
        Slot* slot = queue_[queue_first_];
        queue_first_ = (queue_first_ + 1) % queue_.size();
        --queued_;
        return slot;
    }

    void run(Slot& slot) {
        work_(*slot.job);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            slot.done = true;
        }
        // Only the filling thread waits for a job's end.
        finished_.notify_one();
    }

    // The oldest job, once done, to `take`: until then the filling thread
    // runs the queued jobs itself (the oldest among them, when no worker
    // has begun it); it waits only when every job in use is begun.
    void take_oldest(const std::function<void(Job&)>& take) {
        Slot& slot = slots_[oldest_];
        for (;;) {
            Slot* own;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                if (!slot.done && queued_ == 0) finished_.wait(lock, [&] { return slot.done; });
                if (slot.done) break;
                own = next_queued();
            }
            run(*own);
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
                slot = next_queued();
            }
            if (slot == nullptr) return;
            run(*slot);
        }
    }

    std::function<void(Job&)> work_;
    std::vector<Slot> slots_;
    // The filling thread's own: the oldest slot in use and how many are.
    size_t oldest_ = 0, in_use_ = 0;
    std::mutex mutex_;
    std::condition_variable to_do_, finished_;
    // The submitted slots not yet begun, in order: a ring as long as the
    // slots', so that no job allocates.
    std::vector<Slot*> queue_;
    size_t queue_first_ = 0, queued_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};
