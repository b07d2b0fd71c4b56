// 24-bit output: blue, green, red per pixel, for the VESA true-colour modes and files.
#include <cstdint>
#include "mpeg/output/methods.h"
#include "mpeg/simd.h"

namespace torvo {

namespace {

// Pixels x0.. of one line, one chroma sample per pixel pair; the colour offsets are
// formed in 16 bits exactly as written.
void truecolor_pixels(const uint8_t* y, const uint8_t* cbp, const uint8_t* crp, uint8_t* out,
                      int x0, int width) {
    int16_t cb = 0, cr = 0, r = 0, g = 0, b = 0;
    out += 3 * x0;
    for (int x = x0; x < width; ++x) {
        if ((x & 1) == 0 || x == x0) {
            cb = int16_t(cbp[x / 2] - 128);
            cr = int16_t(crp[x / 2] - 128);
            r = int16_t((179 * cr + 64) >> 7);
            g = int16_t((44 * cb + 91 * cr + 64) >> 7);
            b = int16_t((227 * cb + 64) >> 7);
        }
        int luma = y[x];
        *out++ = uint8_t(clip255(luma + b));
        *out++ = uint8_t(clip255(luma - g));
        *out++ = uint8_t(clip255(luma + r));
    }
}

}  // namespace

}  // namespace torvo

#if TORVO_SSE2
#include "mpeg/output/dither_truecolor_sse2.h"
#else
#include "mpeg/output/dither_truecolor_portable.h"
#endif

namespace torvo {

void truecolor_line(const Context&, const RowSource& src, int j, int, uint8_t* out) {
    truecolor_line(src.luma(j), src.chroma_b(j), src.chroma_r(j), out, src.width);
}

void dither_truecolor(Context& c, const RowSource& src, int first_row, int count) {
    size_t bytes = size_t(src.width) * 3;
    for (int j = 0; j < count; ++j) {
        const int r = first_row + j;
        const uint8_t* line = line_ahead(c, r);
        if (!line) {
            uint8_t* fresh = begin_line(c, bytes);
            truecolor_line(c, src, j, r, fresh);
            line = fresh;
        }
        emit_line(c, line, bytes, r);
    }
}

}  // namespace torvo
