// The mouse driver (INT 33h functions 0, 3 and 5), fed by the window and by scripted events.
#pragma once
#include <cstdint>
#include "pc/regs.h"

namespace pc {

class VirtualPc;

class Mouse {
public:
    explicit Mouse(VirtualPc& m);
    void int33(Regs& r);
    void press(int button);  // 0 left, 1 right: a click (pressed and released)
    bool present() const { return present_; }
private:
    bool present_;
    uint16_t presses_[2] = {0, 0};  // since the last function 5 for that button, or the reset
};

}  // namespace pc
