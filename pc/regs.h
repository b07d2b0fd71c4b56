// Register file handed to BIOS and driver calls (INT 10h, 16h, 2Fh, 33h, the XMS
// entry point and the VESA window function). Little-endian hosts only, like the PC.
#pragma once
#include <cstdint>

namespace pc {

struct Regs {
    union { uint16_t ax = 0; struct { uint8_t al, ah; }; };
    union { uint16_t bx = 0; struct { uint8_t bl, bh; }; };
    union { uint16_t cx = 0; struct { uint8_t cl, ch; }; };
    union { uint16_t dx = 0; struct { uint8_t dl, dh; }; };
    uint16_t si = 0, di = 0, es = 0, ds = 0;
    uint16_t bp = 0;  // ES:BP of INT 10h 13h (write string)
    bool carry = false;
    bool zero = false;  // ZF, for the calls that report through it (INT 16h 01h, DOS 06h)
};

// A real-mode far address.
struct FarPtr {
    uint16_t seg = 0, off = 0;
    uint32_t linear() const { return (uint32_t(seg) << 4) + off; }
    bool operator==(const FarPtr&) const = default;
};

}  // namespace pc
