#include <algorithm>
#include "avi/player/draw.h"
#include "avi/player/draw_screen.h"

namespace flicka {

// Rows are stored row_stride bytes apart, bottom first, or top first in a top-down
// file (which is drawn the right way up, as other players show it). Rows past the
// readable bytes are left as they are.
void draw_dib(Screen screen, const FrameData& frame, const PictureSize& picture) {
    PictureWriter writer(screen, picture.width, picture.height);
    uint32_t screen_row = 0;
    for (uint32_t r = 0; r < picture.height; ++r) {
        if (writer.dropped(r, false)) continue;
        uint32_t stored = picture.top_down ? picture.height - 1 - r : r;
        uint64_t start = uint64_t(stored) * picture.row_stride;
        if (start < frame.capacity) {
            uint32_t n = uint32_t(std::min<uint64_t>(picture.width, frame.capacity - start));
            writer.copy(screen_row, 0, frame.bytes + start, n);
        }
        ++screen_row;
    }
}

}  // namespace flicka
