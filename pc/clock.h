// The machine's clock: the host's monotonic clock, or a virtual one in which time
// passes only as the program reads it or polls, so a busy wait ends at once and
// every run sees the same times.
#pragma once
#include <cstdint>

namespace pc {

class Clock {
public:
    explicit Clock(bool virtual_clock);
    // Microseconds since the machine started. A virtual clock moves on by kReadStepUs
    // at every reading.
    uint64_t now_us();
    // The time now without moving a virtual clock (for the machine's own bookkeeping).
    uint64_t peek_us() const;
    // A busy wait polled (polls many times in a row, or a read that waits for a key):
    // a virtual clock moves on by kIdleStepUs, a real one gives the CPU back for
    // kIdleSleepUs.
    void idle();
    // A real clock gives the CPU back for `us` in one sleep; a virtual one is left as it
    // is (its time moves only as the program reads and polls).
    void rest(uint64_t us);
    // A poll of the keyboard or mouse: a virtual clock moves on by kReadStepUs.
    void poll();
    // Moves a virtual clock on (tests, and waits for scripted input); a real one ignores it.
    void advance(uint64_t us);
    bool is_virtual() const { return virtual_; }
    uint64_t idles() const { return idles_; }  // how often idle() ran, for tests

    static constexpr uint64_t kReadStepUs = 10;
    static constexpr uint64_t kIdleStepUs = 500;
    static constexpr uint64_t kIdleSleepUs = 250;
private:
    bool virtual_;
    uint64_t virtual_us_ = 0;
    uint64_t start_ns_ = 0;
    uint64_t idles_ = 0;
};

}  // namespace pc
