// Options -H and -C: the header and comment listings instead of playback.
#include "avi/context.h"
#include "avi/info/info.h"
#include "avi/player/player.h"

namespace flicka {

void show_listing(Context& c, Listing which) {
    uint8_t mode = current_video_mode(c);
    if (mode != 2 && mode != 3) set_video_mode(c, 3);
    c.player.player_options.info_shown = true;
    if (which == Listing::kHeader) show_header_info(c);
    else show_comments(c);
}

}  // namespace flicka
