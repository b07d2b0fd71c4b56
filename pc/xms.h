// The XMS driver over host memory: presence and entry point through INT 2Fh, then
// query, allocate, free, move, lock and unlock through the entry point.
#pragma once
#include <cstdint>
#include <memory>
#include "pc/regs.h"

namespace pc {

class VirtualPc;

class Xms {
public:
    explicit Xms(VirtualPc& m);
    ~Xms();
    void int2f(Regs& r);              // 4300h presence, 4310h entry point in ES:BX
    bool owns_far(FarPtr target) const;
    void far_call(FarPtr target, Regs& r);  // the driver's functions by AH; DS:SI for a move
    static constexpr FarPtr kEntry{0xFE00, 0x0010};
    struct Impl;
private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace pc
