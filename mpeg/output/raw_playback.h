// Playing a raw picture file back on the screen.
#pragma once
#include "mpeg/context.h"

namespace torvo {

void play_raw(Context& c, const char* file_name);

}  // namespace torvo
