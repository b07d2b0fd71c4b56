/*
 * Tells time in microseconds from the host's monotonic clock, or from a counter that moves only
 * when a call steps it, so that virtual runs never sleep.
 */
#include "pc/clock.h"
#include <ctime>

namespace pc {

static uint64_t host_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

Clock::Clock(bool virtual_clock) : virtual_(virtual_clock), start_ns_(host_ns()) {}

uint64_t Clock::now_us() {
    // The step comes first, so the first reading of a new virtual clock is 10.
    if (virtual_) return virtual_us_ += kReadStepUs;
    return peek_us();
}

uint64_t Clock::peek_us() const {
    if (virtual_) return virtual_us_;
    return (host_ns() - start_ns_) / 1000;
}

void Clock::idle() {
    ++idles_;
    if (virtual_) { virtual_us_ += kIdleStepUs; return; }
    timespec ts{0, long(kIdleSleepUs * 1000)};
    nanosleep(&ts, nullptr);
}

void Clock::rest(uint64_t us) {
    if (virtual_ || us == 0) return;
    ++idles_;
    // nanosleep wants less than a second in the nanosecond field: 2500000 us becomes 2 s and
    // 500000000 ns.
    timespec ts{time_t(us / 1000000), long(us % 1000000 * 1000)};
    nanosleep(&ts, nullptr);
}

void Clock::poll() {
    if (virtual_) virtual_us_ += kReadStepUs;
}

void Clock::advance(uint64_t us) {
    if (virtual_) virtual_us_ += us;
}

}  // namespace pc
