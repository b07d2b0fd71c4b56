/*
 * Sets the display mode that screen_mode asks for and has the picture's geometry worked out; when
 * the VESA mode cannot be used it reports failure in lib.status and, for a single file, also
 * returns to text mode and raises lib.quit.
 */
#include "avi/context.h"
#include "avi/player/display.h"
#include "avi/player/player.h"

namespace flicka {

void set_display_mode(Context& c) {
    DisplayState& d = c.display;
    PlayerState& p = c.player;
    uint16_t mode = p.player_options.screen_mode == kScreen640x480 ? 0x101 : 0x13;
    set_graphics_mode(c.machine, mode);
    d.display_segment = 0xA000;
    if (mode == 0x13) {
        set_vga_geometry(d, p.avi_info.width, p.avi_info.height);
    } else if (!set_vesa_geometry(d, c.machine, display_scratch(c), p.avi_info.width, p.avi_info.height)) {
        if (!p.several_files) {
            set_video_mode(c, 3);
            new_line(c);
            print_line(c, "Video card not supported in SVGA mode.");
            c.lib.quit = 1;
        }
        // The mode for this call is already chosen, so this takes effect at the next one.
        p.player_options.screen_mode = kScreen320x200;
        c.lib.status = doslib::kFailure;
        return;
    }
    d.display_segment = doslib::shadow_segment(c.lib, 0xA000);
}

}  // namespace flicka
