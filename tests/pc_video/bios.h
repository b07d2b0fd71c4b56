// Small helpers for driving the virtual PC's BIOS from tests.
#pragma once
#include <cstdint>
#include "pc/virtual_pc.h"
#include "tests/support/captured_output.h"

namespace pcvideo_test {

inline pc::MachineConfig quiet_config() {
    pc::MachineConfig c = test_support::headless();
    c.in_fd = -1;
    return c;
}

// Registers not passed go in as zero. The returned copy holds what the BIOS left, so callers read
// their results from it.
inline pc::Regs int10(pc::VirtualPc& m, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
                      uint16_t es = 0, uint16_t di = 0) {
    pc::Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.es = es;
    r.di = di;
    m.int10(r);
    return r;
}

// Low byte first: the bytes 34h, 12h give 1234h.
inline uint16_t word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace pcvideo_test
