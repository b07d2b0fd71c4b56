/*
 * Draws the frame now in frame_buffer, handing it to the decoder for the file's compression; with
 * a compression outside the three, nothing is drawn.
 */
#include <algorithm>
#include "avi/context.h"
#include "avi/player/display.h"
#include "avi/player/draw.h"

namespace flicka {

void draw_frame(Context& c) {
    PlayerState& p = c.player;
    const AviInfo& info = p.avi_info;
    if (p.frame_period >= 250) wait_retrace(c.machine);
    // The size is capped at the buffer's, so a larger frame_size cannot lead a decoder beyond it.
    FrameData frame{p.frame_buffer, std::min(p.frame_cursor.frame_size, kFrameBufferSize), kFrameBufferSize};
    PictureSize picture{info.width, info.height, info.row_stride, info.top_down};
    Screen screen{c.display, c.machine};
    if (info.compression == kCompressionDib) draw_dib(screen, frame, picture);
    else if (info.compression == kCompressionVideo1) draw_video1(screen, frame, picture);
    else if (info.compression == kCompressionRle8) draw_rle8(screen, frame, picture);
}

}  // namespace flicka
