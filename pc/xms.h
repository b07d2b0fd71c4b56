// The XMS driver over host memory.
#pragma once
#include <cstdint>
#include "pc/regs.h"

namespace pc {

class Machine;

class Xms {
public:
    explicit Xms(Machine& m);
    ~Xms();
    void int2f(Regs& r);              // 4300h presence, 4310h entry point in ES:BX
    bool owns_far(FarPtr target) const;
    void far_call(FarPtr target, Regs& r);  // the driver's functions by AH
    struct Impl;
private:
    Impl* impl_;
};

}  // namespace pc
