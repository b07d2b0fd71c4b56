// Worker threads, a host facility beyond the PC of the period: a fixed set of threads
// that run the tasks of one batch at a time, the calling thread taking its share.
#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>
#include "pc/host/thread_choice.h"

namespace pc {

class Workers {
public:
    // threads: how many run a batch, the caller included; 0 = every core the process may
    // use, of which batches of a cost take as many as pay (see run).
    explicit Workers(int threads);
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    int count() const { return count_; }
    // Runs task(0) .. task(tasks - 1) and returns when all have ended. Task i runs on
    // thread i mod count() (0 is the caller), in every batch: a task that works on the
    // same part of the data batch after batch finds it in its own core's cache. A thread
    // that has not woken by the time the caller's own tasks are done has its tasks run
    // by the caller instead (waking a sleeping thread can take longer than the tasks).
    // An exception a task throws is thrown here once the batch is over (the first one;
    // the rest of the batch still runs).
    // cost > 0: how much work the batch is, in a unit whose time on one thread is about
    // the same for every batch of the caller's: on a pool of every core the batch then
    // runs on the number of threads that has been the fastest per unit lately
    // (ThreadChoice), and thread i mod that number runs task i. A negative cost: as many
    // threads as those batches now use, untimed. A pool of a number given uses them all.
    void run(size_t tasks, const std::function<void(size_t)>& task, double cost = 0);
    // On a pool of every core whose batches of a cost now run on one thread: true, and the
    // caller's work from here to its next batch of a cost is timed as one of them (of the
    // cost given to alone_cost once known), so that the caller may do the batch's work
    // its own way, without the batch's cost of splitting it. False elsewhere.
    bool start_alone();
    void alone_cost(double cost);
    // Batches of a cost would now run on one thread of a pool of every core.
    bool alone() const { return choosing_ && count_ > 1 && choice_.next() == 1; }

private:
    int count_;
    bool choosing_;  // every core: batches of a cost use as many as pay
    std::vector<std::thread> threads_;  // started by the first batch of more than one task
    bool started_ = false;
    // The batch's number in the high 32 bits, the threads sharing it (11 bits) and its
    // task count (20 bits) in the low, read in one step. In a cache line of its own, as is
    // pending_, which the batch's threads write.
    alignas(64) std::atomic<uint64_t> batch_{0};
    std::atomic<const std::function<void(size_t)>*> task_{nullptr};
    std::atomic<bool> stopping_{false};
    alignas(64) std::atomic<int> pending_{0};  // shares other than the caller's not yet run
    // Per thread: the number of the last batch whose share was taken, by the thread or by
    // the caller (whoever moves it to the batch's number runs the share), and the word the
    // thread waits on, moved on for each batch it has a share in: a thread with no share
    // is left asleep, or spinning out the short while after its last share.
    struct alignas(64) Seat {
        std::atomic<uint32_t> taken{0};
        std::atomic<uint32_t> wake{0};
    };
    std::vector<Seat> seats_;
    ThreadChoice choice_;
    // The last batch of a cost, timed to the start of the next.
    struct Timed {
        int threads = 0;
        double cost = 0;
        std::chrono::steady_clock::time_point start;
    } last_;
    std::mutex failure_mutex_;
    std::exception_ptr failure_;  // guarded by failure_mutex_

    // Thread `index`'s tasks of a batch: index, index + threads, ...
    void share(size_t index, size_t tasks, size_t threads);
    // The last batch of a cost timed; the next one starts now on `threads`.
    void time_batch(int threads, double cost);
    // The batch on `threads` of them, the caller's share included.
    void run_on(size_t tasks, size_t threads);
    // True when this call took thread index's share of batch `number`.
    bool claim(size_t index, uint32_t number);
    void thread_main(size_t index);
};

}  // namespace pc
