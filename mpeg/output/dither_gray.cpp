// Grayscale: the luma samples themselves, indexes into the gray-ramp palette.
#include <cstring>
#include "mpeg/output/methods.h"

namespace torvo {

void dither_gray(Context& c, const RowSource& src, int first_row, int count) {
    for (int j = 0; j < count; ++j) {
        if (first_row + j < c.output.rows_sent_ahead) continue;  // in the file already
        const uint8_t* luma = src.luma(j);
        // Without a screen the samples go to the file as they are, with no line between.
        if (c.settings.adapter != Adapter::none) {
            uint8_t* line = begin_line(c, size_t(src.width));
            std::memcpy(line, luma, size_t(src.width));
            luma = line;
        }
        emit_line(c, luma, size_t(src.width), first_row + j);
    }
}

}  // namespace torvo
