#include <cstring>
#include "avi/context.h"
#include "avi/player/display.h"

namespace flicka {

void save_corner(Context& c) { save_corner(c.display, c.machine); }
void restore_corner(Context& c) { restore_corner(c.display, c.machine); }

void show_frame_number(Context& c, uint16_t n) {
    DisplayState& d = c.display;
    d.text_index = nearest_colour(c, 0xFF);
    if (d.text_index == 0) d.text_index = d.border_index;
    pc::Regs r;
    r.ax = 0x1123;  // the ROM's 8x8 character set for graphics modes
    r.bl = 0x02;    // 25 character rows
    c.machine.int10(r);
    restore_corner(c);

    char digits[5];
    const char* first = doslib::format_decimal(c.lib, n, digits + 4);
    int length = int(digits + 5 - first);
    pc::FarPtr text = display_scratch(c);
    std::memcpy(c.machine.far_ptr(text.seg, text.off), first, size_t(length));
    r = pc::Regs{};
    r.ax = 0x1300;  // write string, mode 0
    r.bh = 0;
    r.bl = d.text_index;
    r.cx = uint16_t(length);
    r.dx = 0;  // row 0, column 0
    r.es = text.seg;
    r.bp = text.off;
    c.machine.int10(r);
}

}  // namespace flicka
