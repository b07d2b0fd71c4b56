// The 8253 timer's counter 0 (ports 40h, 43h) on the machine's clock at 1,193,182 Hz,
// and the BIOS tick count it drives (0040:006Ch, one tick per pass of counter 0).
#pragma once
#include <cstdint>

namespace pc {

class VirtualPc;

class Timer {
public:
    static constexpr uint64_t kHz = 1193182;
    static constexpr uint32_t kTicksPerDay = 0x1800B0;

    explicit Timer(VirtualPc& m);
    uint8_t in8(uint16_t port);
    void out8(uint16_t port, uint8_t value);
    // BIOS tick count since midnight (the dword at 0040:006Ch). Until the program has
    // read it after a latch command, it belongs to the latched count.
    // `reading`: the program reads the count (a virtual clock moves on).
    uint32_t ticks(bool reading = false);
    bool past_midnight();  // the byte at 0040:0070h
    void tick_read_done() { latch_pending_ = false; }
    // Reads that belong to the reading a latch command began (the latched count's
    // bytes, the tick count after it): one reading of the clock with the latch.
    bool count_latched() const { return latched_valid_; }
    bool tick_read_pending() const { return latch_pending_; }
    // Counter 0's state, for tests.
    uint8_t mode() const { return mode_; }
    uint32_t reload() const { return reload_ ? reload_ : 65536; }

private:
    VirtualPc& m_;
    uint8_t mode_ = 3;         // the BIOS's square wave
    uint8_t access_ = 3;       // 1 low byte, 2 high byte, 3 low then high
    uint16_t reload_ = 0;      // 0 = 65536
    uint64_t start_clocks_ = 0;  // input clocks when the count was last loaded
    uint64_t base_ticks_ = 0;    // BIOS ticks counted before that
    uint64_t midnight_ticks_ = 0;  // ticks since midnight when the machine started
    uint16_t latched_ = 0;
    bool latched_valid_ = false;
    bool read_high_ = false;   // lo/hi flip-flop for reads
    bool write_high_ = false;  // and for writes
    uint8_t write_low_ = 0;
    uint64_t latch_us_ = 0;
    bool latch_pending_ = false;

    uint64_t tick_time(bool reading);
    uint64_t clocks_at(uint64_t us) const { return us * kHz / 1000000; }
    uint16_t count_at(uint64_t clocks) const;
    uint64_t ticks_at(uint64_t clocks) const;
    void load(uint16_t value);
};

}  // namespace pc
