// The output entries the decoder and the main program call.
#pragma once
#include "mpeg/context.h"

namespace torvo {

void init_output(Context& c);                        // raw header and palette, palette, mode, DAC
void output_rows(Context& c, int row_y, int nlines); // rows due for display, to the -d method
void close_output(Context& c);                       // remaining out_buf bytes written, raw file closed

}  // namespace torvo
