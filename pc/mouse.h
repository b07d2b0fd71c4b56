// The mouse driver (INT 33h functions 0 and 5), fed by the window and by scripted events.
#pragma once
#include <cstdint>
#include "pc/regs.h"

namespace pc {

class Machine;

class Mouse {
public:
    explicit Mouse(Machine& m);
    void int33(Regs& r);
    void press(int button);  // 0 left, 1 right
private:
    Machine& m_;
    bool present_;
    uint16_t presses_[2] = {0, 0};
};

}  // namespace pc
