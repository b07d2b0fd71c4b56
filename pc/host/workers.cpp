#include "pc/host/workers.h"
#include <sched.h>
#include <algorithm>
#include <chrono>
#include <system_error>

namespace pc {

namespace {

int usable_cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, int(std::thread::hardware_concurrency()));
}

// How a thread waits for work, or for the batch's end: a pause loop for a few
// microseconds (the next task is usually that near), then giving the core to others
// with sched_yield for a fifth of a millisecond (spinning longer burns a shared host's
// CPU for nothing once the stream's pictures come slower), then asleep on a
// condition variable (waking a sleeping thread costs far more than a batch's tasks).
constexpr auto kPause = std::chrono::microseconds(20);
constexpr auto kYield = std::chrono::microseconds(200);

inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until ready() or the time above has passed; true when ready.
template <class Ready>
bool spin_until(Ready ready) {
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0;; ++n) {
        if (ready()) return true;
        if (n < 64 || (n & 63) != 0) {
            pause();
            continue;
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= kYield) return ready();
        if (waited >= kPause) std::this_thread::yield();
    }
}

}  // namespace

Workers::Workers(int threads) : count_(threads > 0 ? threads : usable_cores()) {}

Workers::~Workers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    start_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void Workers::work() {
    for (;;) {
        const uint64_t taken = next_.fetch_add(1, std::memory_order_acq_rel);
        const size_t index = size_t(taken & 0xFFFFFFFFu), tasks = size_t(taken >> 32);
        if (index >= tasks) return;
        try {
            (*task_.load(std::memory_order_acquire))(index);
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
        }
        if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == tasks) {
            std::lock_guard<std::mutex> lock(mutex_);
            done_.notify_all();
        }
    }
}

void Workers::thread_main() {
    unsigned long seen = 0;
    for (;;) {
        auto arrived = [&] { return stopping_.load() || batch_.load(std::memory_order_acquire) != seen; };
        if (!spin_until(arrived)) {
            std::unique_lock<std::mutex> lock(mutex_);
            start_.wait(lock, arrived);
        }
        if (stopping_) return;
        seen = batch_.load(std::memory_order_acquire);
        work();
    }
}

void Workers::run(size_t tasks, const std::function<void(size_t)>& task) {
    if (count_ == 1 || tasks <= 1) {
        for (size_t i = 0; i < tasks; ++i) task(i);
        return;
    }
    if (!started_) {
        started_ = true;
        // A host that cannot start them all (a memory limit) runs the batches on fewer.
        try {
            for (int i = 1; i < count_; ++i) threads_.emplace_back([this] { thread_main(); });
        } catch (const std::system_error&) {
        }
    }
    // Batches are a picture's slices: far fewer than 2^32 tasks.
    task_.store(&task, std::memory_order_release);
    finished_.store(0, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        next_.store(uint64_t(tasks) << 32, std::memory_order_release);
        batch_.fetch_add(1, std::memory_order_acq_rel);
    }
    start_.notify_all();
    work();
    auto over = [&] { return finished_.load(std::memory_order_acquire) >= tasks; };
    if (!spin_until(over)) {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, over);
    }
    next_.store(0, std::memory_order_release);
    std::exception_ptr failure;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::swap(failure, failure_);
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace pc
