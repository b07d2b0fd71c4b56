// The machine's clock: the host's monotonic clock, or a virtual one in which time
// passes only as the program reads it.
#pragma once
#include <cstdint>

namespace pc {

class Clock {
public:
    explicit Clock(bool virtual_clock);
    uint64_t now_us();     // microseconds since the machine started
    void idle();           // a busy wait polled: virtual time moves on, a real clock gives the CPU back
    bool is_virtual() const { return virtual_; }
private:
    bool virtual_;
    uint64_t virtual_us_ = 0;
    uint64_t start_ns_ = 0;
};

}  // namespace pc
