// Motion-compensated prediction: one routine per combination of half-pel flags, so no
// flag is tested inside the sample loops. Each adds prediction - 128 into the block.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include "mpeg/decode/reconstruct.h"
#include "mpeg/simd.h"

namespace torvo {

namespace {

// Where a prediction goes: added into a block (prediction - 128 per sample), or, for a
// block with no coded residual, stored as the pixels themselves, which is what adding it
// to zeros and storing the block would give.
// Two words, so that it is passed in registers to the routines below; the row length a
// whole word, which needs no merging into its register's upper half.
struct target {
    void* at;  // the block, or the first pixel
    ptrdiff_t dst_stride;
    int16_t* block() const { return static_cast<int16_t*>(at); }
    uint8_t* dst() const { return static_cast<uint8_t*>(at); }
};

}  // namespace

}  // namespace torvo

#if TORVO_SSE2
#include "mpeg/decode/predict_sse2.h"
#else
#include "mpeg/decode/predict_portable.h"
#endif

namespace torvo {

namespace {

// The fourteen routines, for either target and N x N samples; two sources are (first,
// second) as their halves say.
template <int N, bool Store>
struct routines {
    using one_source = void (*)(target, const uint8_t*, int);
    using two_sources = void (*)(target, const uint8_t*, int, const uint8_t*, int);
    static constexpr one_source pred_copy = predict_one<N, 0, 0, Store>;
    static constexpr one_source pred_h = predict_one<N, 1, 0, Store>;
    static constexpr one_source pred_v = predict_one<N, 0, 1, Store>;
    static constexpr one_source pred_hv = predict_one<N, 1, 1, Store>;
    static constexpr two_sources pred_avg = predict_two<N, 0, 0, 0, 0, Store>;
    static constexpr two_sources pred_avg_h = predict_two<N, 1, 0, 0, 0, Store>;
    static constexpr two_sources pred_avg_v = predict_two<N, 0, 1, 0, 0, Store>;
    static constexpr two_sources pred_avg_h_h = predict_two<N, 1, 0, 1, 0, Store>;
    static constexpr two_sources pred_avg_h_v = predict_two<N, 1, 0, 0, 1, Store>;
    static constexpr two_sources pred_avg_v_v = predict_two<N, 0, 1, 0, 1, Store>;
    static constexpr two_sources pred_avg_hv = predict_two<N, 1, 1, 0, 0, Store>;
    static constexpr two_sources pred_avg_hv_h = predict_two<N, 1, 1, 1, 0, Store>;
    static constexpr two_sources pred_avg_hv_v = predict_two<N, 1, 1, 0, 1, Store>;
    static constexpr two_sources pred_avg_hv_hv = predict_two<N, 1, 1, 1, 1, Store>;

    static constexpr one_source one[4] = {pred_copy, pred_h, pred_v, pred_hv};

    // Indexed by forward halves * 4 + backward halves (bit 0 horizontal, bit 1 vertical);
    // swap: the mirror image's routine runs with the sources exchanged.
    struct two_entry {
        two_sources routine;
        bool swap;
    };
    static constexpr two_entry two[16] = {
        {pred_avg, false},      {pred_avg_h, true},     {pred_avg_v, true},     {pred_avg_hv, true},
        {pred_avg_h, false},    {pred_avg_h_h, false},  {pred_avg_h_v, false},  {pred_avg_hv_h, true},
        {pred_avg_v, false},    {pred_avg_h_v, true},   {pred_avg_v_v, false},  {pred_avg_hv_v, true},
        {pred_avg_hv, false},   {pred_avg_hv_h, false}, {pred_avg_hv_v, false}, {pred_avg_hv_hv, false},
    };
};

// A source position and its half flags. A vector that reaches outside the plane reads
// from a copy of the 9x9 area in which coordinates are clamped, so the edge samples repeat.
struct source {
    const uint8_t* s;
    int stride;
    int halves;
    uint8_t edge[9 * 9];

    source(const uint8_t* plane, int width, int height, int bx, int by, int h, int v) {
        int x = bx + (h >> 1), y = by + (v >> 1);
        halves = (h & 1) | ((v & 1) << 1);
        int w = 8 + (h & 1), n = 8 + (v & 1);
        if (x >= 0 && y >= 0 && x + w <= width && y + n <= height) {
            s = plane + int32_t(y) * width + x;
            stride = width;
            return;
        }
        for (int r = 0; r < n; ++r) {
            const uint8_t* line = plane + int32_t(std::clamp(y + r, 0, height - 1)) * width;
            for (int k = 0; k < w; ++k) edge[9 * r + k] = line[std::clamp(x + k, 0, width - 1)];
        }
        s = edge;
        stride = 9;
    }
};

template <bool Store>
[[gnu::always_inline]] inline void predict(const DecoderState& d, target t, int comp, int bx, int by, int h_forw, int v_forw,
             int h_back, int v_back, int use_forw, int use_back) {
    using r = routines<8, Store>;
    int width = d.coded_width, height = d.coded_height;
    const uint8_t* forw = d.old_ref.y;
    const uint8_t* back = d.new_ref.y;
    if (comp > 0) {
        width /= 2;
        height /= 2;
        forw = comp == 1 ? d.old_ref.cb : d.old_ref.cr;
        back = comp == 1 ? d.new_ref.cb : d.new_ref.cr;
        h_forw /= 2, v_forw /= 2, h_back /= 2, v_back /= 2;
    }
    if (use_forw && use_back) {
        source f(forw, width, height, bx, by, h_forw, v_forw);
        source b(back, width, height, bx, by, h_back, v_back);
        const auto& e = r::two[f.halves * 4 + b.halves];
        if (e.swap) e.routine(t, b.s, b.stride, f.s, f.stride);
        else e.routine(t, f.s, f.stride, b.s, b.stride);
    } else if (use_back) {
        source b(back, width, height, bx, by, h_back, v_back);
        r::one[b.halves](t, b.s, b.stride);
    } else {
        // Forward, and also a prediction with neither direction (not in a valid stream).
        source f(forw, width, height, bx, by, h_forw, v_forw);
        r::one[f.halves](t, f.s, f.stride);
    }
}

}  // namespace

void form_prediction(const DecoderState& d, int16_t* block, int comp, int bx, int by, int h_forw,
                     int v_forw, int h_back, int v_back, int use_forw, int use_back) {
    predict<false>(d, {block, 0}, comp, bx, by, h_forw, v_forw, h_back, v_back, use_forw, use_back);
}

void store_prediction(const DecoderState& d, uint8_t* dst, int dst_stride, int comp, int bx, int by,
                      int h_forw, int v_forw, int h_back, int v_back, int use_forw, int use_back) {
    predict<true>(d, {dst, dst_stride}, comp, bx, by, h_forw, v_forw, h_back, v_back, use_forw,
                  use_back);
}

namespace {

// Where a macroblock's prediction reads: each direction's offset in its plane (-1 for a
// direction not used) and half flags.
struct planned {
    int forw_at = -1, back_at = -1, halves_f = 0, halves_b = 0;
};

// The areas (w x n samples, and one more each way where a vector has a half) at (x, y) of
// a plane width x height that the prediction reads; false when one reaches past an edge.
[[gnu::always_inline]] inline bool plan(planned& p, int w, int n, int width, int height, int x, int y, int h_forw,
                                        int v_forw, int h_back, int v_back, int use_forw, int use_back) {
    auto area = [&](int h, int v, int& at, int& halves) {
        const int sx = x + (h >> 1), sy = y + (v >> 1);
        halves = (h & 1) | ((v & 1) << 1);
        if (sx < 0 || sy < 0 || sx + w + (h & 1) > width || sy + n + (v & 1) > height) return false;
        at = sy * width + sx;
        return true;
    };
    if (use_back && !area(h_back, v_back, p.back_at, p.halves_b)) return false;
    if ((use_forw || !use_back) && !area(h_forw, v_forw, p.forw_at, p.halves_f)) return false;
    return true;
}

// The N rows of an area w samples wide copied from src to dst, both rows stride long.
template <int N, int w>
[[gnu::always_inline]] inline void copy_area(uint8_t* dst, const uint8_t* src, int stride) {
    // Unrolled: a loop's exit, 16 rows for luma and 8 for chroma, is mispredicted.
#pragma GCC unroll 16
    for (int r = 0; r < N; ++r, dst += stride, src += stride) std::memcpy(dst, src, w);
}

// count N x N areas side by side copied from src to dst, both rows stride long: whole-sample
// predictions from one direction, the most common kind (skipped macroblocks).
template <int N>
inline void copy_areas(uint8_t* dst, const uint8_t* src, int stride, int count) {
    for (int j = 0; j < count; ++j) copy_area<N, N>(dst + N * j, src + N * j, stride);
}

// The same for the 8 x 8 areas of both chroma planes, which lie at the same places: a
// run's two at a time, as one 16 samples wide.
inline void copy_chroma_areas(uint8_t* dst_cb, const uint8_t* cb, uint8_t* dst_cr, const uint8_t* cr, int stride,
                              int count) {
    const int pairs = count >> 1;
    for (int j = 0; j < pairs; ++j) copy_area<8, 16>(dst_cb + 16 * j, cb + 16 * j, stride);
    for (int j = 0; j < pairs; ++j) copy_area<8, 16>(dst_cr + 16 * j, cr + 16 * j, stride);
    if (count & 1) {
        const int last = 8 * count - 8;
        copy_area<8, 8>(dst_cb + last, cb + last, stride);
        copy_area<8, 8>(dst_cr + last, cr + last, stride);
    }
}

// count N x N areas side by side predicted from two sources (first and second, as far
// apart as the areas) with the halves of each direction, stored to dst; all rows stride long.
template <int N>
[[gnu::always_inline]] inline void predict_two_run(int halves_f, int halves_b, const uint8_t* first,
                                                   const uint8_t* second, int stride, uint8_t* dst, int count) {
    const auto& e = routines<N, true>::two[halves_f * 4 + halves_b];
    if (e.swap) std::swap(first, second);
    for (int j = 0; j < count; ++j) e.routine(target{dst + N * j, stride}, first + N * j, stride, second + N * j, stride);
}

// The same from one source.
template <int N>
[[gnu::always_inline]] inline void predict_one_run(int halves, const uint8_t* src, int stride, uint8_t* dst,
                                                   int count) {
    if (halves == 0) return copy_areas<N>(dst, src, stride, count);
    for (int j = 0; j < count; ++j) routines<N, true>::one[halves](target{dst + N * j, stride}, src + N * j, stride);
}

// The planned prediction of count N x N areas side by side from the planes forw and back
// stored to dst.
template <int N>
[[gnu::always_inline]] inline void run(const planned& p, const uint8_t* forw, const uint8_t* back, int width,
                                       uint8_t* dst, int count) {
    if (p.forw_at >= 0 && p.back_at >= 0)
        return predict_two_run<N>(p.halves_f, p.halves_b, forw + p.forw_at, back + p.back_at, width, dst, count);
    const bool forward = p.forw_at >= 0;
    predict_one_run<N>(forward ? p.halves_f : p.halves_b, forward ? forw + p.forw_at : back + p.back_at, width, dst,
                       count);
}

[[gnu::always_inline]] inline bool luma(const DecoderState& d, uint8_t* dst, int x, int y, int h_forw, int v_forw,
                                        int h_back, int v_back, int use_forw, int use_back, int count = 1) {
    planned p;
    const int width = d.coded_width;
    if (!plan(p, 16 * count, 16, width, d.coded_height, x, y, h_forw, v_forw, h_back, v_back, use_forw, use_back))
        return false;
    run<16>(p, d.old_ref.y, d.new_ref.y, width, dst, count);
    return true;
}

[[gnu::always_inline]] inline bool chroma(const DecoderState& d, uint8_t* dst_cb, uint8_t* dst_cr, int x, int y,
                                          int h_forw, int v_forw, int h_back, int v_back, int use_forw,
                                          int use_back, int count = 1) {
    planned p;
    // Sizes and positions are not negative: halved by a shift. Chroma vectors are the luma
    // ones halved towards zero, as in the block-wise path.
    const int width = d.coded_width >> 1;
    if (!plan(p, 8 * count, 8, width, d.coded_height >> 1, x >> 1, y >> 1, h_forw / 2, v_forw / 2, h_back / 2,
              v_back / 2, use_forw, use_back))
        return false;
    run<8>(p, d.old_ref.cb, d.new_ref.cb, width, dst_cb, count);
    run<8>(p, d.old_ref.cr, d.new_ref.cr, width, dst_cr, count);
    return true;
}

}  // namespace

bool store_luma_prediction(const DecoderState& d, uint8_t* dst, int x, int y, int h_forw, int v_forw,
                           int h_back, int v_back, int use_forw, int use_back) {
    return luma(d, dst, x, y, h_forw, v_forw, h_back, v_back, use_forw, use_back);
}

bool store_chroma_prediction(const DecoderState& d, uint8_t* dst_cb, uint8_t* dst_cr, int x, int y,
                             int h_forw, int v_forw, int h_back, int v_back, int use_forw, int use_back) {
    return chroma(d, dst_cb, dst_cr, x, y, h_forw, v_forw, h_back, v_back, use_forw, use_back);
}

namespace {

// Whether a run of count macroblocks at (x, y) predicted with the vector (h, v) reads
// only inside the planes. In half samples its luma area starts at 2x + h, which must lie
// in 0 .. 2 (width - 16 count); its chroma area starts at x + h / 2 (halved towards zero),
// which must lie in 0 .. width - 16 count, and does whenever the luma area's start does:
// x and width are even and the run lies inside the picture. The same holds down the planes.
[[gnu::always_inline]] inline bool inside(const DecoderState& d, int x, int y, int h, int v, int count) {
    return unsigned(2 * x + h) <= unsigned(2 * (d.coded_width - 16 * count)) &&
           unsigned(2 * y + v) <= unsigned(2 * (d.coded_height - 16));
}

// Where one direction's prediction of a run at (x, y) reads: luma, and both chroma planes
// alike.
struct reads {
    int luma_at, chroma_at, luma_halves, chroma_halves;

    reads(const DecoderState& d, int x, int y, int h, int v) {
        const int width = d.coded_width;
        luma_at = (y + (v >> 1)) * width + x + (h >> 1);
        luma_halves = (h & 1) | (v & 1) << 1;
        // Chroma vectors are the luma ones halved towards zero, as in the block-wise path.
        const int ch = h / 2, cv = v / 2;
        chroma_at = ((y >> 1) + (cv >> 1)) * (width >> 1) + (x >> 1) + (ch >> 1);
        chroma_halves = (ch & 1) | (cv & 1) << 1;
    }
};

// A run's prediction when all the areas it reads lie inside the planes: the common case.
// False, and nothing stored, otherwise.
[[gnu::always_inline]] inline bool store_inside(const DecoderState& d, uint8_t* const dst[6], int x, int y, int use,
                                                int count) {
    const int width = d.coded_width, cw = width >> 1;
    if (use == 3) {
        if (!inside(d, x, y, d.h_forw, d.v_forw, count) || !inside(d, x, y, d.h_back, d.v_back, count))
            return false;
        const reads f(d, x, y, d.h_forw, d.v_forw), b(d, x, y, d.h_back, d.v_back);
        const frame_store &o = d.old_ref, &n = d.new_ref;
        predict_two_run<16>(f.luma_halves, b.luma_halves, o.y + f.luma_at, n.y + b.luma_at, width, dst[0], count);
        predict_two_run<8>(f.chroma_halves, b.chroma_halves, o.cb + f.chroma_at, n.cb + b.chroma_at, cw, dst[4],
                           count);
        predict_two_run<8>(f.chroma_halves, b.chroma_halves, o.cr + f.chroma_at, n.cr + b.chroma_at, cw, dst[5],
                           count);
        return true;
    }
    // Backward, else forward (also for neither direction, not in a valid stream).
    const bool backward = use == 2;
    const int h = backward ? d.h_back : d.h_forw, v = backward ? d.v_back : d.v_forw;
    if (!inside(d, x, y, h, v, count)) return false;
    const frame_store& ref = backward ? d.new_ref : d.old_ref;
    // Whole samples in luma and in chroma (vector components multiples of 4): copies, the
    // chroma areas at half the luma one's position.
    if (((h | v) & 3) == 0) {
        const int lx = x + (h >> 1), ly = y + (v >> 1), chroma_at = (ly >> 1) * cw + (lx >> 1);
        copy_areas<16>(dst[0], ref.y + ly * width + lx, width, count);
        copy_chroma_areas(dst[4], ref.cb + chroma_at, dst[5], ref.cr + chroma_at, cw, count);
        return true;
    }
    const reads r(d, x, y, h, v);
    predict_one_run<16>(r.luma_halves, ref.y + r.luma_at, width, dst[0], count);
    predict_one_run<8>(r.chroma_halves, ref.cb + r.chroma_at, cw, dst[4], count);
    predict_one_run<8>(r.chroma_halves, ref.cr + r.chroma_at, cw, dst[5], count);
    return true;
}

// The rest, where an area reaches past an edge: each of luma and chroma for the whole run
// where its areas lie inside the planes, else macroblock by macroblock, block by block
// where an area reaches past an edge, with the edge samples repeated. Out of line, so that
// the common case above is not laid out around it.
[[gnu::noinline]] void store_at_edges(const DecoderState& d, uint8_t* const dst[6], int x, int y, int use, int count) {
    const int hf = d.h_forw, vf = d.v_forw, hb = d.h_back, vb = d.v_back;
    const int use_forw = use & 1, use_back = use >> 1, cw = d.coded_width;
    if (!luma(d, dst[0], x, y, hf, vf, hb, vb, use_forw, use_back, count))
        for (int j = 0; j < count; ++j) {
            const int mx = x + 16 * j;
            if (count > 1 && luma(d, dst[0] + 16 * j, mx, y, hf, vf, hb, vb, use_forw, use_back)) continue;
            for (int b = 0; b < 4; ++b)
                store_prediction(d, dst[b] + 16 * j, cw, 0, mx + 8 * (b & 1), y + 8 * (b >> 1), hf, vf, hb, vb,
                                 use_forw, use_back);
        }
    if (!chroma(d, dst[4], dst[5], x, y, hf, vf, hb, vb, use_forw, use_back, count))
        for (int j = 0; j < count; ++j) {
            const int mx = x + 16 * j;
            if (count > 1 && chroma(d, dst[4] + 8 * j, dst[5] + 8 * j, mx, y, hf, vf, hb, vb, use_forw, use_back))
                continue;
            for (int b = 4; b < 6; ++b)
                store_prediction(d, dst[b] + 8 * j, cw / 2, b - 3, mx / 2, y / 2, hf, vf, hb, vb, use_forw,
                                 use_back);
        }
}

}  // namespace

// Out of line: inlined into the macroblock loop, its registers and the loop's crowd each
// other, and both spill.
[[gnu::noinline]] void store_macroblock_prediction(const DecoderState& d, uint8_t* const dst[6], int x, int y, int use,
                                                 int count) {
    if (!store_inside(d, dst, x, y, use, count)) store_at_edges(d, dst, x, y, use, count);
}

}  // namespace torvo
