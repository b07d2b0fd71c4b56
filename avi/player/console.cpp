// The player's text output and video BIOS mode calls.
#include <string>
#include "avi/context.h"
#include "avi/player/player.h"
#include "doslib/library.h"

namespace flicka {

void print_line(Context& ctx, std::string_view text) {
    // The copy supplies the terminating NUL that a string_view need not have.
    std::string field(text);
    // Recorded before the empty check, so an empty text still sets the length to 0 although
    // nothing is printed.
    ctx.lib.text_length = int16_t(text.size());
    if (text.empty()) return;
    doslib::print_line(ctx.lib, field.c_str());
}

void print_text(Context& ctx, std::string_view text) {
    std::string field(text);
    ctx.lib.text_length = int16_t(text.size());
    if (text.empty()) return;
    doslib::print_text(ctx.lib, field.c_str());
}

void new_line(Context& ctx) { doslib::new_line(ctx.lib); }

void clear_text_screen(Context& ctx) {
    doslib::Library& lib = ctx.lib;
    lib.scroll_lines = 25;
    lib.scroll_top = 0;
    lib.scroll_bottom = 24;
    doslib::scroll_window(lib);
    doslib::set_cursor(lib, 0, 0);
}

void set_video_mode(Context& ctx, uint8_t mode) {
    pc::Regs r;
    // An 8-bit mode leaves AH at 0, the BIOS function that sets the mode.
    r.ax = mode;
    ctx.machine.int10(r);
}

uint8_t current_video_mode(Context& ctx) {
    pc::Regs r;
    r.ah = 0x0F;
    ctx.machine.int10(r);
    // Bit 7 flags a mode set without clearing display memory, so 0x93 is reported as 0x13.
    return uint8_t(r.al & 0x7F);
}

}  // namespace flicka
