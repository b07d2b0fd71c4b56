// First-cut bodies until the picture decoder lands; its owner replaces this file.
#include "mpeg/decode/decode.h"

namespace torvo {

void init_idct(Context&) {}
void init_frame_stores(Context&) {}
void start_picture(Context&) {}
void flush_last_anchor(Context&) {}

}  // namespace torvo
