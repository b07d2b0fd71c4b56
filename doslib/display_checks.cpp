// Colour VGA and DESQview checks, and DESQview's shadow buffer for direct screen access.
#include "doslib/library.h"

namespace doslib {

void detect_vga(Library& lib) {
    pc::Regs r;
    r.ax = 0x1A00;  // read display combination
    lib.machine.int10(r);
    if (r.al != 0x1A || r.bl < 7) return;
    r = {};
    r.ah = 0x12;  // EGA information: BH 0 for a colour mode
    r.bl = 0x10;
    r.bh = 0xFF;
    lib.machine.int10(r);
    if (r.bh != 0) return;
    lib.vga_present = 'V';
    detect_desqview(lib);
}

void detect_desqview(Library& lib) {
    lib.desqview_present = 0;
    // Set date with CX='DE' DX='SQ': DOS refuses the date (AL=FFh), DESQview answers.
    uint8_t al = lib.machine.dos().set_date(0x4445, 0x53, 0x51);
    if (al != 0xFF) lib.desqview_present = 1;
}

uint16_t shadow_segment(Library& lib, uint16_t segment) {
    if (!lib.desqview_present) return segment;
    pc::Regs r;
    r.ah = 0xFE;  // get shadow buffer
    r.es = segment;
    r.di = 0;
    lib.machine.int10(r);
    if (r.es == segment && r.di == 0) return segment;
    return uint16_t(r.es + (r.di >> 4));
}

}  // namespace doslib
