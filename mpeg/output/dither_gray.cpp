// Grayscale: the luma samples themselves, indexes into the gray-ramp palette.
#include <cstring>
#include "mpeg/output/methods.h"

namespace torvo {

void dither_gray(Context& c, const RowSource& src, int first_row, int count) {
    for (int j = 0; j < count; ++j) {
        uint8_t* line = begin_line(c, size_t(src.width));
        std::memcpy(line, src.luma(j), size_t(src.width));
        emit_line(c, line, size_t(src.width), first_row + j);
    }
}

}  // namespace torvo
