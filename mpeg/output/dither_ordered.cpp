// 4x4 ordered dither to the 256-colour palette: 16 luma levels, 4 levels per chroma
// component, all by table look-up with pre-scaled thresholds.
#include "mpeg/output/methods.h"
#include "mpeg/player/console.h"
#include "mpeg/simd.h"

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
constexpr int kPhaseSize = 3 * 256;  // luma, Cb and Cr parts of one dither phase

}  // namespace

void build_ordered_tables(Context& c) {
    OutputState& o = c.output;
    try {
        o.luma_quant.assign(272, 0);
        o.chroma_quant.assign(320, 0);
    } catch (const std::bad_alloc&) {
        fatal_error(c, "Out of memory\n");
    }
    for (int i = -8; i <= 263; ++i) o.luma_quant[size_t(i + kLumaBias)] = uint8_t(clip255(i) & 0xF0);
    bool restricted = c.settings.restricted_range == Palette::restricted_range;
    for (int i = -32; i <= 287; ++i) {
        uint8_t v;
        if (i < 0) v = 0x80;
        else if (i > 255) v = 0x40;
        else v = uint8_t((clip255(restricted ? 2 * i - 128 : i) & 0xC0) ^ 0x80);
        o.chroma_quant[size_t(i + kChromaBias)] = v;
    }
    // The same look-ups folded per dither phase (row & 3, column & 3), so that a pixel
    // costs three loads: its luma part, its Cb part and its Cr part.
    o.ordered_phases.assign(16 * kPhaseSize, 0);
    const uint8_t* luma_quant = o.luma_quant.data() + kLumaBias;
    const uint8_t* chroma_quant = o.chroma_quant.data() + kChromaBias;
    for (int phase = 0; phase < 16; ++phase) {
        int d = kDitherMatrix[phase >> 2][phase & 3];
        int dc = restricted ? 2 * d + 1 : 4 * d + 2;
        uint8_t* t = o.ordered_phases.data() + phase * kPhaseSize;
        for (int v = 0; v < 256; ++v) {
            uint8_t part = chroma_quant[v >= 128 ? v - dc : v + dc];
            t[v] = luma_quant[v - d];
            t[256 + v] = uint8_t(part >> 4);
            t[512 + v] = uint8_t(part >> 6);
        }
    }
    o.ordered_ready = true;
}

namespace {

// One pixel of phase table t: luma y, chroma cb and cr.
inline uint8_t ordered_pixel(const uint8_t* t, int y, int cb, int cr) {
    return uint8_t(t[y] | t[256 + cb] | t[512 + cr]);
}

// Pixels x.. of one line (x a multiple of 4) from the phase tables t of its row.
inline void ordered_pixels(const uint8_t* t, const uint8_t* y, const uint8_t* cbp, const uint8_t* crp,
                           uint8_t* line, int x, int width) {
    const uint8_t* t0 = t;
    const uint8_t* t1 = t + kPhaseSize;
    const uint8_t* t2 = t + 2 * kPhaseSize;
    const uint8_t* t3 = t + 3 * kPhaseSize;
    cbp += x / 2, crp += x / 2;
    for (; x + 4 <= width; x += 4, cbp += 2, crp += 2) {
        line[x] = ordered_pixel(t0, y[x], cbp[0], crp[0]);
        line[x + 1] = ordered_pixel(t1, y[x + 1], cbp[0], crp[0]);
        line[x + 2] = ordered_pixel(t2, y[x + 2], cbp[1], crp[1]);
        line[x + 3] = ordered_pixel(t3, y[x + 3], cbp[1], crp[1]);
    }
    for (int k = 0; x < width; ++x, ++k)
        line[x] = ordered_pixel(t + (x & 3) * kPhaseSize, y[x], cbp[k / 2], crp[k / 2]);
}

}  // namespace

}  // namespace torvo

#if TORVO_SSE2
#include "mpeg/output/dither_ordered_sse2.h"
#else
#include "mpeg/output/dither_ordered_portable.h"
#endif

namespace torvo {

void ordered_line(const Context& c, const RowSource& src, int j, int r, uint8_t* out) {
    const OrderedLines lines(kDitherMatrix, c.settings.restricted_range == Palette::restricted_range);
    lines.line(c.output.ordered_phases.data() + (r & 3) * 4 * kPhaseSize, r, src.luma(j), src.chroma_b(j),
               src.chroma_r(j), out, src.width);
}

void dither_ordered(Context& c, const RowSource& src, int first_row, int count) {
    if (!c.output.ordered_ready) build_ordered_tables(c);
    for (int j = 0; j < count; ++j) {
        const int r = first_row + j;
        const uint8_t* line = line_ahead(c, r);
        if (!line) {
            uint8_t* fresh = begin_line(c, size_t(src.width));
            ordered_line(c, src, j, r, fresh);
            line = fresh;
        }
        emit_line(c, line, size_t(src.width), r);
    }
}

}  // namespace torvo
