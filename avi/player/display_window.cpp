/*
 * Turns a 64 KB bank number into the adapter's window steps and requests that position, by
 * interrupt once the far function has failed.
 */
#include "avi/player/display.h"

namespace flicka {

void set_window(DisplayState& display, pc::Machine& machine) {
    // With a granularity of 16 KB window_units is 4, so bank 3 becomes position 12.
    uint16_t position = uint16_t(display.current_bank * display.window_units);
    pc::Regs r;
    if (!display.window_by_bios) {
        r.ax = 0x4F05;
        r.bx = 0;
        r.dx = position;
        machine.far_call(display.window_function, r);
        if (r.al == 0x4F) return;
        display.window_by_bios = true;  // for the rest of the run
    }
    r = pc::Regs{};
    r.ax = 0x4F05;
    r.bx = 0;
    r.dx = position;
    machine.int10(r);
}

}  // namespace flicka
