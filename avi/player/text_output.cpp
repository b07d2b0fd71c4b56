// The player's text output and video BIOS mode calls.
#include <string>
#include "avi/context.h"
#include "avi/player/player.h"
#include "doslib/library.h"

namespace flicka {

// The copy supplies the closing zero that a string_view need not have. An empty text prints
// nothing, not even the line end, so blank rows need new_line.
void print_line(Context& c, std::string_view text) {
    std::string field(text);
    c.lib.text_length = int16_t(text.size());
    if (text.empty()) return;
    doslib::print_line(c.lib, field.c_str());
}

void print_text(Context& c, std::string_view text) {
    std::string field(text);
    c.lib.text_length = int16_t(text.size());
    if (text.empty()) return;
    doslib::print_text(c.lib, field.c_str());
}

void new_line(Context& c) { doslib::new_line(c.lib); }

void clear_text_screen(Context& c) {
    doslib::Library& lib = c.lib;
    lib.scroll_lines = 25;
    lib.scroll_top = 0;
    lib.scroll_bottom = 24;
    doslib::scroll_window(lib);
    doslib::set_cursor(lib, 0, 0);
}

void set_video_mode(Context& c, uint8_t mode) {
    pc::Regs r;
    // Writing all of AX also puts 0, the mode-set function, in AH.
    r.ax = mode;
    c.machine.int10(r);
}

uint8_t current_video_mode(Context& c) {
    pc::Regs r;
    r.ah = 0x0F;
    c.machine.int10(r);
    // Bit 7 marks a mode that was set without clearing the screen; masked off, 83h comes back as
    // 3.
    return uint8_t(r.al & 0x7F);
}

}  // namespace flicka
