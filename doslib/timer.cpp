// Counter 0 of the timer chip as a clock: rate-generator mode counts down by one per
// input clock, so the latched count together with the BIOS tick count is elapsed time.
// (The DOS build spun a short delay between port accesses for slow chips; the
// machine's chip needs none.)
#include "doslib/library.h"

namespace doslib {

namespace {
constexpr uint16_t kCounter0 = 0x40, kControl = 0x43;
constexpr uint64_t kTimerHz = 1193182;  // the chip's input clock

void program_counter0(Library& lib, uint8_t control) {
    lib.machine.out8(kControl, control);
    lib.machine.out8(kCounter0, 0x00);  // count 65536: one BIOS tick per pass
    lib.machine.out8(kCounter0, 0x00);
}
}  // namespace

void timer_rate_mode(Library& lib) { program_counter0(lib, 0x34); }
void timer_normal_mode(Library& lib) { program_counter0(lib, 0x36); }

uint16_t read_timer(Library& lib) {
    pc::Machine& m = lib.machine;
    m.out8(kControl, 0x00);  // latch counter 0; the tick count read next belongs to it
    uint8_t low = m.in8(kCounter0);
    uint8_t high = m.in8(kCounter0);
    uint16_t ticks = m.peek16(0x0040, 0x006C);
    uint16_t count = uint16_t(low | (high << 8));
    uint16_t elapsed = uint16_t(0x10000 - count);
    return uint16_t(((ticks & 0xFF) << 8) | (elapsed >> 8));
}

uint64_t timer_units_us(uint64_t units) { return units * 256 * 1000000 / kTimerHz; }

void expect_timer(Library& lib, uint16_t units) { lib.machine.expect_in_us(timer_units_us(units)); }

}  // namespace doslib
