#include "pc/timer.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace pc {

Timer::Timer(Machine& m) : m_(m) {}
uint8_t Timer::in8(uint16_t) { return 0; }
void Timer::out8(uint16_t, uint8_t) {}
uint16_t Timer::ticks() { return uint16_t(m_.clock().now_us() * 1193182ull / 1000000ull / 65536ull); }

}  // namespace pc
