// 4x4 ordered dither to the 256-colour palette: 16 luma levels, 4 levels per chroma
// component, all by table look-up with pre-scaled thresholds.
#include "mpeg/output/methods.h"
#include "mpeg/player/console.h"

namespace torvo {

namespace {

constexpr int8_t kDitherMatrix[4][4] = {
    {7, -1, 5, -3},
    {-5, 3, -7, 1},
    {4, -4, 6, -2},
    {-8, 0, -6, 2},
};

constexpr int kLumaBias = 8;     // luma_quant covers -8..263
constexpr int kChromaBias = 32;  // chroma_quant covers -32..287

void build_tables(Context& c) {
    OutputState& o = c.output;
    try {
        o.luma_quant.assign(272, 0);
        o.chroma_quant.assign(320, 0);
    } catch (const std::bad_alloc&) {
        fatal_error(c, "Out of memory\n");
    }
    for (int i = -8; i <= 263; ++i) o.luma_quant[size_t(i + kLumaBias)] = uint8_t(clip255(i) & 0xF0);
    bool restricted = c.settings.restricted_range != 0;
    for (int i = -32; i <= 287; ++i) {
        uint8_t v;
        if (i < 0) v = 0x80;
        else if (i > 255) v = 0x40;
        else v = uint8_t((clip255(restricted ? 2 * i - 128 : i) & 0xC0) ^ 0x80);
        o.chroma_quant[size_t(i + kChromaBias)] = v;
    }
    o.ordered_ready = true;
}

}  // namespace

void dither_ordered(Context& c, const RowSource& src, int first_row, int count) {
    if (!c.output.ordered_ready) build_tables(c);
    const uint8_t* luma_quant = c.output.luma_quant.data() + kLumaBias;
    const uint8_t* chroma_quant = c.output.chroma_quant.data() + kChromaBias;
    bool restricted = c.settings.restricted_range != 0;
    for (int j = 0; j < count; ++j) {
        int r = first_row + j;
        const int8_t* row_d = kDitherMatrix[r & 3];
        const uint8_t* y = src.luma(j);
        const uint8_t* cbp = src.chroma_b(j);
        const uint8_t* crp = src.chroma_r(j);
        uint8_t* line = begin_line(c, size_t(src.width));
        int cb = 128, cr = 128;
        for (int x = 0; x < src.width; ++x) {
            int d = row_d[x & 3];
            int dc = restricted ? 2 * d + 1 : 4 * d + 2;
            if ((x & 1) == 0) {
                cb = cbp[x / 2];
                cr = crp[x / 2];
            }
            uint8_t cb_part = chroma_quant[cb >= 128 ? cb - dc : cb + dc];
            uint8_t cr_part = chroma_quant[cr >= 128 ? cr - dc : cr + dc];
            line[x] = uint8_t(luma_quant[y[x] - d] | (cb_part >> 4) | (cr_part >> 6));
        }
        emit_line(c, line, size_t(src.width), r);
    }
}

}  // namespace torvo
