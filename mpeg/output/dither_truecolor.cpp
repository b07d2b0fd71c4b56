// 24-bit output: blue, green, red per pixel, for the VESA true-colour modes and files.
#include <cstdint>
#include "mpeg/output/methods.h"

namespace torvo {

void dither_truecolor(Context& c, const RowSource& src, int first_row, int count) {
    size_t bytes = size_t(src.width) * 3;
    for (int j = 0; j < count; ++j) {
        const uint8_t* y = src.luma(j);
        const uint8_t* cbp = src.chroma_b(j);
        const uint8_t* crp = src.chroma_r(j);
        uint8_t* line = begin_line(c, bytes);
        uint8_t* out = line;
        int16_t cb = 0, cr = 0;
        for (int x = 0; x < src.width; ++x) {
            if ((x & 1) == 0) {
                cb = int16_t(cbp[x / 2] - 128);
                cr = int16_t(crp[x / 2] - 128);
            }
            int luma = y[x];
            int16_t r = int16_t((179 * cr + 64) >> 7);
            int16_t g = int16_t((44 * cb + 91 * cr + 64) >> 7);
            int16_t b = int16_t((227 * cb + 64) >> 7);
            *out++ = uint8_t(clip255(luma + b));
            *out++ = uint8_t(clip255(luma - g));
            *out++ = uint8_t(clip255(luma + r));
        }
        emit_line(c, line, bytes, first_row + j);
    }
}

}  // namespace torvo
