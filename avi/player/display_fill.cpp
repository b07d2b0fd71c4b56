/*
 * Fills the screen with one colour index and copies the top-left corner to and from corner_save,
 * in mode 101h moving the 64 KB window first and leaving it at the last position used, with
 * current_bank recording which.
 */
#include <cstring>
#include "avi/player/display.h"

namespace flicka {

void fill_screen(DisplayState& display, pc::Machine& machine, uint8_t index) {
    if (display.mode_number != 0x101) {
        std::memset(machine.far_ptr(display.display_segment, 0), index, 0x10000);
        return;
    }
    // 640 * 480 is 307,200 bytes, more than four windows hold (262,144), so a fifth position is
    // needed.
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

}  // namespace flicka
