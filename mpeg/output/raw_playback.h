// Playing a raw picture file back on the screen.
#pragma once
#include <cstdint>
#include "mpeg/context.h"

namespace torvo {

void play_raw(Context& c, const char* file_name);
void load_raw_palette(Context& c, const char* file_name);
// The frame loop, with its keys; returns when Esc is pressed.
void play_raw_file(Context& c, const char* file_name, uint32_t bytes_per_line, uint32_t height);
// 1 when a whole frame was read into raw_frame_buf, else 0.
int read_raw_frame(Context& c, uint16_t handle, uint32_t frame_size);

// The -l delay: about 4.5 us for each count, on the machine clock.
void raw_delay(Context& c, uint16_t delay);

}  // namespace torvo
