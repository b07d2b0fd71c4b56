// First-cut bodies until the output lands; its owner replaces this file.
#include "mpeg/output/output.h"
#include "mpeg/output/raw_playback.h"

namespace torvo {

void init_output(Context&) {}
void output_rows(Context&, int, int) {}
void close_output(Context&) {}
void play_raw(Context&, const char*) {}

}  // namespace torvo
