// How much of the machine a shared host leaves to a run, printed beside the timings it
// bounds (the VM's own load average says nothing of the host's):
//   host_probe wakeups SECONDS  the machine's idle (a polled wait's sleep) timed alone:
//                               how late each came back, which bounds Flicka's frame error
//   host_probe stalls SECONDS   a thread on every core reading the clock: the gaps over
//                               50 us between two readings (the host ran something else),
//                               which stop a batch of pictures until its last slice is done
#include <sched.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>
#include "pc/clock.h"

namespace {

double now_s() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double at(const std::vector<double>& sorted, double fraction) {
    return sorted[size_t(fraction * double(sorted.size() - 1))];
}

void wakeups(double seconds) {
    pc::Clock clock(false);
    std::vector<double> late;  // ms
    for (double start = now_s(), t = start; t - start < seconds;) {
        clock.idle();
        const double back = now_s();
        late.push_back(std::max(0.0, (back - t) * 1000 - double(pc::Clock::kIdleSleepUs) / 1000));
        t = back;
    }
    std::sort(late.begin(), late.end());
    std::printf("host: %llu us idles back late: median %.3f ms, p99 %.3f ms, worst %.3f ms over %zu\n",
                static_cast<unsigned long long>(pc::Clock::kIdleSleepUs), at(late, 0.5), at(late, 0.99),
                late.back(), late.size());
}

void stalls(double seconds) {
    cpu_set_t set;
    const unsigned threads = sched_getaffinity(0, sizeof set, &set) == 0 ? unsigned(std::max(1, CPU_COUNT(&set)))
                                                                          : std::max(1u, std::thread::hardware_concurrency());
    std::vector<double> stalled(threads), longest(threads);  // s
    std::atomic<bool> go{false};
    std::vector<std::thread> pool;
    for (unsigned k = 0; k < threads; ++k)
        pool.emplace_back([&, k] {
            while (!go.load(std::memory_order_acquire)) {
            }
            const double start = now_s();
            for (double last = start, t; (t = now_s()) - start < seconds; last = t) {
                const double gap = t - last;
                if (gap > 50e-6) stalled[k] += gap, longest[k] = std::max(longest[k], gap);
            }
        });
    go.store(true, std::memory_order_release);
    for (std::thread& t : pool) t.join();
    std::sort(stalled.begin(), stalled.end());
    std::printf("host: %u threads spinning %.1f s lost to stalls: median %.1f%%, most %.1f%%, longest stall %.2f ms\n",
                threads, seconds, 100 * at(stalled, 0.5) / seconds, 100 * stalled.back() / seconds,
                1000 * *std::max_element(longest.begin(), longest.end()));
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 2 ? std::atof(argv[2]) : 1.0;
    if (argc < 2 || seconds <= 0 || (std::strcmp(argv[1], "wakeups") != 0 && std::strcmp(argv[1], "stalls") != 0)) {
        std::fprintf(stderr, "usage: host_probe wakeups|stalls [SECONDS]\n");
        return 2;
    }
    if (argv[1][0] == 'w') wakeups(seconds);
    else stalls(seconds);
    return 0;
}
