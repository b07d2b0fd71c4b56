// What is drawn on the screen besides frames: the background fill, and the top-left
// corner saved under the frame number of single-step mode.
#include <cstring>
#include "avi/context.h"
#include "avi/player/display.h"

namespace flicka {

void fill_screen(DisplayState& display, pc::Machine& machine, uint8_t index) {
    if (display.mode_number != 0x101) {
        std::memset(machine.far_ptr(display.display_segment, 0), index, 0x10000);
        return;
    }
    for (uint16_t bank = 0; bank <= 4; ++bank) {
        display.current_bank = bank;
        set_window(display, machine);
        std::memset(machine.far_ptr(display.display_segment, 0), index, 0x10000);
    }
}

// Window position 0 holds the whole corner in both modes.
static void corner_copy(DisplayState& display, pc::Machine& machine, bool save) {
    if (display.mode_number == 0x101) {
        display.current_bank = 0;
        set_window(display, machine);
    }
    uint8_t* screen = machine.far_ptr(display.display_segment, 0);
    for (int row = 0; row < 8; ++row) {
        uint8_t* line = screen + row * display.screen_pitch;
        uint8_t* saved = display.corner_save.data() + row * 40;
        if (save) std::memcpy(saved, line, 40);
        else std::memcpy(line, saved, 40);
    }
}

void save_corner(DisplayState& display, pc::Machine& machine) { corner_copy(display, machine, true); }
void restore_corner(DisplayState& display, pc::Machine& machine) { corner_copy(display, machine, false); }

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
