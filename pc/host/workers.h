// Worker threads, a host facility beyond the PC of the period: a fixed set of threads
// that run the tasks of one batch at a time, the calling thread taking its share.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pc {

class Workers {
public:
    // threads: how many run a batch, the caller included; 0 = every core the process may use.
    explicit Workers(int threads);
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    int count() const { return count_; }
    // Runs task(0) .. task(tasks - 1), in any order and on any of the threads, and
    // returns when all have ended. An exception a task throws is thrown here once the
    // batch is over (the first one; the rest of the batch still runs).
    void run(size_t tasks, const std::function<void(size_t)>& task);

private:
    int count_;
    std::vector<std::thread> threads_;  // started by the first batch of more than one task
    bool started_ = false;
    // Batches come in quick succession (a picture's slices): a thread that finished one
    // looks for the next for a short while before it sleeps on start_.
    std::mutex mutex_;
    std::condition_variable start_, done_;
    // Each in a cache line of its own: idle threads read batch_ all the time, the batch's
    // threads write next_ and finished_.
    alignas(64) std::atomic<unsigned long> batch_{0};
    std::atomic<bool> stopping_{false};
    alignas(64) std::atomic<size_t> finished_{0};
    // The batch's size in the high 32 bits and the next task in the low: a thread takes
    // its task and the bound it must stay below in one step, so one that comes late from
    // the last batch can never judge a task of this batch by another batch's size. 0
    // between batches, a bound no task is below.
    alignas(64) std::atomic<uint64_t> next_{0};
    std::atomic<const std::function<void(size_t)>*> task_{nullptr};
    std::exception_ptr failure_;  // guarded by mutex_

    void work();  // takes tasks until none is left
    void thread_main();
};

}  // namespace pc
