// The 8253 timer's counter 0 (ports 40h, 43h) on the machine's clock at 1,193,182 Hz.
#pragma once
#include <cstdint>

namespace pc {

class Machine;

class Timer {
public:
    explicit Timer(Machine& m);
    uint8_t in8(uint16_t port);
    void out8(uint16_t port, uint8_t value);
    uint16_t ticks();   // BIOS tick count at 0040:006Ch (low word)
private:
    Machine& m_;
};

}  // namespace pc
