#include "avi/context.h"
#include "avi/player/display.h"
#include "avi/player/player.h"

namespace flicka {

void set_display_mode(Context& ctx) {
    DisplayState& d = ctx.display;
    PlayerState& p = ctx.player;
    uint16_t mode = p.player_options.screen_mode == kScreen640x480 ? 0x101 : 0x13;
    set_graphics_mode(ctx.machine, mode);
    d.display_segment = 0xA000;
    if (mode == 0x13) {
        set_vga_geometry(d, p.avi_info.width, p.avi_info.height);
    } else if (!set_vesa_geometry(d, ctx.machine, display_scratch(ctx), p.avi_info.width, p.avi_info.height)) {
        if (!p.several_files) {
            set_video_mode(ctx, 3);
            new_line(ctx);
            print_line(ctx, "Video card not supported in SVGA mode.");
            ctx.lib.quit = 1;
        }
        p.player_options.screen_mode = kScreen320x200;
        ctx.lib.status = doslib::kFailure;
        return;
    }
    d.display_segment = doslib::shadow_segment(ctx.lib, 0xA000);
}

}  // namespace flicka
