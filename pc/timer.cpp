#include "pc/timer.h"
#include <ctime>
#include "pc/clock.h"
#include "pc/virtual_pc.h"

namespace pc {

Timer::Timer(VirtualPc& m) : m_(m) {
    if (!m.clock().is_virtual()) {
        // A real clock starts at the host's local time of day, as the BIOS would.
        time_t now = time(nullptr);
        tm local{};
        localtime_r(&now, &local);
        uint64_t seconds = uint64_t(local.tm_hour) * 3600 + uint64_t(local.tm_min) * 60 + uint64_t(local.tm_sec);
        midnight_ticks_ = seconds * kHz / 65536;
    }
}

uint16_t Timer::count_at(uint64_t clocks) const {
    uint64_t n = reload();
    uint64_t into = (clocks - start_clocks_) % n;
    if (mode_ == 3) {
        // Square wave: the count falls by two per clock, twice per period.
        uint64_t half = (n + 1) / 2;
        uint64_t step = into % half;
        return uint16_t(n - 2 * step);
    }
    return uint16_t(n - into);  // mode 2 (and the others): one per clock, reload at 1
}

uint64_t Timer::ticks_at(uint64_t clocks) const {
    return midnight_ticks_ + base_ticks_ + (clocks - start_clocks_) / reload();
}

void Timer::load(uint16_t value) {
    uint64_t now = clocks_at(m_.clock().now_us());
    base_ticks_ = ticks_at(now) - midnight_ticks_;
    reload_ = value;
    start_clocks_ = now;
}

uint8_t Timer::in8(uint16_t port) {
    if (port != 0x40) return 0xFF;  // 43h is write-only; counters 1 and 2 are not wired
    uint16_t value;
    if (latched_valid_) value = latched_;
    else value = count_at(clocks_at(m_.clock().now_us()));
    uint8_t out;
    if (access_ == 1) out = uint8_t(value);
    else if (access_ == 2) out = uint8_t(value >> 8);
    else {
        out = read_high_ ? uint8_t(value >> 8) : uint8_t(value);
        read_high_ = !read_high_;
    }
    if (access_ != 3 || !read_high_) latched_valid_ = false;  // the latch is spent once fully read
    return out;
}

void Timer::out8(uint16_t port, uint8_t value) {
    if (port == 0x43) {
        if ((value >> 6) != 0) return;  // only counter 0 is modelled
        uint8_t access = (value >> 4) & 3;
        if (access == 0) {  // latch command
            if (!latched_valid_) {
                latch_us_ = m_.clock().now_us();
                latched_ = count_at(clocks_at(latch_us_));
                latched_valid_ = true;
                latch_pending_ = true;
                read_high_ = false;
            }
            return;
        }
        access_ = access;
        mode_ = (value >> 1) & 7;
        if (mode_ > 5) mode_ -= 4;  // 6 and 7 are modes 2 and 3
        latched_valid_ = false;
        read_high_ = write_high_ = false;
        return;
    }
    if (port != 0x40) return;
    if (access_ == 1) load(value);
    else if (access_ == 2) load(uint16_t(value << 8));
    else if (!write_high_) { write_low_ = value; write_high_ = true; }
    else { load(uint16_t(value << 8 | write_low_)); write_high_ = false; }
}

uint64_t Timer::tick_time(bool reading) {
    uint64_t now = reading ? m_.clock().now_us() : m_.clock().peek_us();
    // The first tick reading after a latch belongs to the latched count, as when the
    // BIOS reads both with interrupts off.
    if (latch_pending_) return latch_us_;
    return now;
}

uint32_t Timer::ticks(bool reading) { return uint32_t(ticks_at(clocks_at(tick_time(reading))) % kTicksPerDay); }

bool Timer::past_midnight() { return ticks_at(clocks_at(tick_time(false))) >= kTicksPerDay; }

}  // namespace pc
