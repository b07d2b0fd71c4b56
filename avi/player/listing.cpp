// Options -H and -C: the header and comment listings instead of playback.
#include "avi/context.h"
#include "avi/info/info.h"
#include "avi/player/player.h"

namespace flicka {

void show_listing(Context& ctx, Listing which) {
    uint8_t mode = current_video_mode(ctx);
    if (mode != 2 && mode != 3) set_video_mode(ctx, 3);
    ctx.player.player_options.info_shown = true;
    if (which == Listing::kHeader) show_header_info(ctx);
    else show_comments(ctx);
}

}  // namespace flicka
