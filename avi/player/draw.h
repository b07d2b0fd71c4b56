// The frame decoders: uncompressed 8-bit DIB, RLE8 and 8-bit Video 1, drawn straight
// into display memory over the previous frame, in the 320x200 mode (one row in six
// dropped) and the 640x480 mode (through the 64 KB window).
#pragma once
#include <cstdint>
#include "avi/player/display_state.h"
#include "pc/machine.h"

namespace flicka {

struct Context;

// Draws the current frame (frame_buffer, frame_size) by avi_info.compression:
// 0 DIB, 1 RLE8, "CR" Video 1; anything else draws nothing. Waits for a retrace
// first when frame_period is 250 units or more.
void draw_frame(Context& c);

// The decoders on explicit inputs.
struct FrameData {
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;      // the frame's byte count
    uint32_t capacity = 0;  // bytes readable at `bytes` (the frame buffer), at least size
};
struct PictureSize {
    uint16_t width = 0, height = 0, row_stride = 0;
    bool top_down = false;  // uncompressed rows stored top first
};
// Where the decoders draw: the display set-up of set_display_mode.
struct Screen {
    DisplayState& display;
    pc::Machine& machine;
};

void draw_dib(Screen screen, const FrameData& frame, const PictureSize& picture);
void draw_rle8(Screen screen, const FrameData& frame, const PictureSize& picture);
void draw_video1(Screen screen, const FrameData& frame, const PictureSize& picture);


}  // namespace flicka
