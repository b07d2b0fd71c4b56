#include "pc/mouse.h"
#include "pc/machine.h"

namespace pc {

Mouse::Mouse(Machine& m) : m_(m), present_(!m.config().no_mouse) {}

void Mouse::int33(Regs& r) {
    if (!present_) return;  // no driver: registers come back unchanged
    if (r.ax == 0) { r.ax = 0xFFFF; r.bx = 2; presses_[0] = presses_[1] = 0; }
    else if (r.ax == 5 && r.bx < 2) { r.bx = presses_[r.bx]; presses_[r.bx ? 1 : 0] = 0; }
}

void Mouse::press(int button) { if (button == 0 || button == 1) ++presses_[button]; }

}  // namespace pc
