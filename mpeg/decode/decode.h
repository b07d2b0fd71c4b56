// The picture decoder's entries for the main program.
#pragma once
#include "mpeg/context.h"

namespace torvo {

void init_idct(Context& c);
void init_frame_stores(Context& c);   // sized from the first sequence header
void start_picture(Context& c);       // decodes the picture whose header was just read
void flush_last_anchor(Context& c);   // the last anchor picture to the output

}  // namespace torvo
