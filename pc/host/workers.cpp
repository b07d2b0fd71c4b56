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
// with sched_yield for up to half a millisecond (a picture's work between two batches
// takes about that; spinning longer burns a shared host's CPU for nothing once the
// stream's pictures come slower), then asleep on a futex.
constexpr auto kPause = std::chrono::microseconds(20);
constexpr auto kYield = std::chrono::microseconds(500);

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

// Waits until ready(): spinning, then asleep until `word` moves on (its mover
// notifies it).
template <class T, class Ready>
void wait_until(std::atomic<T>& word, Ready ready) {
    if (spin_until(ready)) return;
    for (;;) {
        const T seen = word.load(std::memory_order_acquire);
        if (ready()) return;
        word.wait(seen, std::memory_order_acquire);
    }
}

// The batch word: number, sharing threads, tasks.
constexpr int kTaskBits = 20, kSharingBits = 11;
constexpr uint64_t kTaskMask = (uint64_t(1) << kTaskBits) - 1, kSharingMask = (uint64_t(1) << kSharingBits) - 1;

}  // namespace

Workers::Workers(int threads)
    : count_(std::min(threads > 0 ? threads : usable_cores(), int(kSharingMask))),
      choosing_(threads <= 0),
      choice_(count_) {}

Workers::~Workers() {
    stopping_ = true;
    for (Seat& seat : seats_) {
        seat.wake.fetch_add(1, std::memory_order_acq_rel);
        seat.wake.notify_one();
    }
    for (std::thread& t : threads_) t.join();
}

void Workers::share(size_t index, size_t tasks, size_t threads) {
    const std::function<void(size_t)>& task = *task_.load(std::memory_order_acquire);
    for (size_t i = index; i < tasks; i += threads) {
        try {
            task(i);
        } catch (...) {
            std::lock_guard<std::mutex> lock(failure_mutex_);
            if (!failure_) failure_ = std::current_exception();
        }
    }
}

bool Workers::claim(size_t index, uint32_t number) {
    std::atomic<uint32_t>& taken = seats_[index].taken;
    uint32_t last = taken.load(std::memory_order_acquire);
    // Batch numbers wrap; the share is free while the last one taken is an earlier batch.
    while (int32_t(last - number) < 0)
        if (taken.compare_exchange_weak(last, number, std::memory_order_acq_rel)) return true;
    return false;
}

void Workers::thread_main(size_t index) {
    std::atomic<uint32_t>& wake = seats_[index].wake;
    uint32_t woken = 0;
    for (;;) {
        wait_until(wake, [&] { return stopping_.load() || wake.load(std::memory_order_acquire) != woken; });
        if (stopping_) return;
        woken = wake.load(std::memory_order_acquire);
        // The batch as it is now: a thread woken late, whose share the caller took,
        // finds a later batch, in which it may have no share. A batch in which it claimed
        // its share cannot end, nor the next begin, before the share is done.
        const uint64_t batch = batch_.load(std::memory_order_acquire);
        const uint32_t number = uint32_t(batch >> 32);
        const size_t tasks = size_t(batch & kTaskMask), sharing = size_t((batch >> kTaskBits) & kSharingMask);
        if (index >= sharing || !claim(index, number)) continue;
        share(index, tasks, sharing);
        if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) pending_.notify_all();
    }
}

void Workers::run(size_t tasks, const std::function<void(size_t)>& task, double cost) {
    // A batch too large for the batch word (none of the programs' is) runs on the caller.
    if (count_ == 1 || tasks <= 1 || tasks > kTaskMask) {
        for (size_t i = 0; i < tasks; ++i) task(i);
        return;
    }
    if (!started_) {
        started_ = true;
        seats_ = std::vector<Seat>(size_t(count_));
        // A host that cannot start them all (a memory limit) runs the batches on fewer.
        try {
            for (int i = 1; i < count_; ++i) threads_.emplace_back([this, i] { thread_main(size_t(i)); });
        } catch (const std::system_error&) {
        }
        if (int(threads_.size()) + 1 < count_) choice_ = ThreadChoice(int(threads_.size()) + 1);
    }
    task_.store(&task, std::memory_order_release);
    if (cost == 0 || !choosing_) {
        run_on(tasks, threads_.size() + 1);
    } else if (cost < 0) {
        run_on(tasks, size_t(choice_.current()));
    } else {
        time_batch(choice_.next(), cost);
        run_on(tasks, size_t(last_.threads));
    }
    std::exception_ptr failure;
    {
        std::lock_guard<std::mutex> lock(failure_mutex_);
        std::swap(failure, failure_);
    }
    if (failure) std::rethrow_exception(failure);
}

void Workers::time_batch(int threads, double cost) {
    const auto now = std::chrono::steady_clock::now();
    // Work begun by start_alone and not done alone is the batch's from its beginning.
    const bool begun = last_.threads == 0 && last_.cost < 0;
    if (last_.threads > 0)
        choice_.record(last_.threads, last_.cost, std::chrono::duration<double>(now - last_.start).count());
    last_ = {threads, cost, begun ? last_.start : now};
}

bool Workers::start_alone() {
    if (!choosing_ || count_ == 1) return false;
    // The work before ends here; the choice it leaves says whether this is alone.
    time_batch(0, -1);
    if (!alone()) return false;
    last_.threads = 1;
    last_.cost = 0;
    return true;
}

void Workers::alone_cost(double cost) {
    if (last_.threads == 1) last_.cost = cost;
}

void Workers::run_on(size_t tasks, size_t threads) {
    if (threads <= 1) {
        share(0, tasks, 1);
        return;
    }
    const size_t sharing = std::min(tasks, threads);
    pending_.store(int(sharing - 1), std::memory_order_release);
    const uint32_t number = uint32_t(batch_.load(std::memory_order_relaxed) >> 32) + 1;
    batch_.store(uint64_t(number) << 32 | uint64_t(sharing) << kTaskBits | (uint64_t(tasks) & kTaskMask),
                 std::memory_order_release);
    for (size_t i = 1; i < sharing; ++i) {
        seats_[i].wake.fetch_add(1, std::memory_order_acq_rel);
        seats_[i].wake.notify_one();
    }
    share(0, tasks, sharing);
    for (size_t i = 1; i < sharing; ++i)
        if (claim(i, number)) {
            share(i, tasks, sharing);
            pending_.fetch_sub(1, std::memory_order_acq_rel);
        }
    wait_until(pending_, [&] { return pending_.load(std::memory_order_acquire) == 0; });
}

}  // namespace pc
