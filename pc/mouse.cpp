#include "pc/mouse.h"
#include "pc/virtual_pc.h"

namespace pc {

Mouse::Mouse(VirtualPc& m) : present_(!m.config().no_mouse) {}

void Mouse::int33(Regs& r) {
    if (!present_) return;  // no driver: registers come back unchanged
    switch (r.ax) {
    case 0x0000:  // reset: installed, two buttons
        r.ax = 0xFFFF;
        r.bx = 2;
        presses_[0] = presses_[1] = 0;
        break;
    case 0x0003:  // position and buttons held: clicks are over at once
        r.bx = 0;
        r.cx = 0;
        r.dx = 0;
        break;
    case 0x0005: {  // press count of button BX since the last call
        uint16_t button = r.bx;
        r.ax = 0;
        r.bx = 0;
        r.cx = 0;
        r.dx = 0;
        if (button < 2) {
            r.bx = presses_[button];
            presses_[button] = 0;
        }
        break;
    }
    default:
        break;
    }
}

void Mouse::press(int button) {
    if (button == 0 || button == 1) ++presses_[button];
}

}  // namespace pc
