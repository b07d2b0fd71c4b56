/*
 * Holds the screen, key and file name steps that the two listings share, and the one-time test for
 * redirected output.
 */
#include "avi/info/listing_console.h"
#include <cstring>
#include "avi/context.h"
#include "avi/info/info.h"
#include "avi/player/player.h"

namespace flicka {

void clear_listing_screen(Context& c) { clear_text_screen(c); }

bool wait_for_key(Context& c) {
    // Forgets an earlier key, so that the prompt waits for a new one.
    c.lib.last_key = 0;
    while (c.lib.last_key == 0 && c.lib.status == doslib::kAllWell) doslib::poll_input(c.lib);
    return c.lib.status == doslib::kAllWell;
}

std::string_view listed_name(Context& c) {
    const char* name = c.player.file_name.data();
    return std::string_view(name, strnlen(name, 64));
}

void check_redirection(Context& c, uint8_t row) {
    InfoState& info = c.info;
    if (info.redirection_checked) return;
    info.redirection_checked = true;
    uint16_t segment = doslib::shadow_segment(c.lib, 0xB800);
    // A row takes 160 bytes, two per cell with the character first.
    uint8_t shown = c.machine.peek8(segment, uint16_t(row * 160));
    if (shown != uint8_t(c.player.file_name[0])) info.output_redirected = true;
}

}  // namespace flicka
