// Motion-compensated prediction: one routine per combination of half-pel flags, so no
// flag is tested inside the sample loops. Each adds prediction - 128 into the block.
#include <algorithm>
#include "mpeg/decode/reconstruct.h"

namespace torvo {

namespace {

// One source sample, interpolated at half-pel positions as its flags say.
template <int H, int V>
inline int sample(const uint8_t* s, int stride, int k) {
    if constexpr (H && V) return (s[k] + s[k + 1] + s[k + stride] + s[k + stride + 1] + 2) >> 2;
    else if constexpr (H) return (s[k] + s[k + 1] + 1) >> 1;
    else if constexpr (V) return (s[k] + s[k + stride] + 1) >> 1;
    else return s[k];
}

template <int H, int V>
void predict_one(int16_t* __restrict block, const uint8_t* __restrict s, int stride) {
    for (int r = 0; r < 8; ++r, s += stride, block += 8)
        for (int k = 0; k < 8; ++k) block[k] = int16_t(block[k] + sample<H, V>(s, stride, k) - 128);
}

template <int H1, int V1, int H2, int V2>
void predict_two(int16_t* __restrict block, const uint8_t* __restrict s1, int stride1,
                 const uint8_t* __restrict s2, int stride2) {
    for (int r = 0; r < 8; ++r, s1 += stride1, s2 += stride2, block += 8)
        for (int k = 0; k < 8; ++k) {
            int p = (sample<H1, V1>(s1, stride1, k) + sample<H2, V2>(s2, stride2, k) + 1) >> 1;
            block[k] = int16_t(block[k] + p - 128);
        }
}

using one_source = void (*)(int16_t*, const uint8_t*, int);
using two_sources = void (*)(int16_t*, const uint8_t*, int, const uint8_t*, int);

// The fourteen routines; two sources are (first, second) as their halves say.
constexpr one_source pred_copy = predict_one<0, 0>;
constexpr one_source pred_h = predict_one<1, 0>;
constexpr one_source pred_v = predict_one<0, 1>;
constexpr one_source pred_hv = predict_one<1, 1>;
constexpr two_sources pred_avg = predict_two<0, 0, 0, 0>;
constexpr two_sources pred_avg_h = predict_two<1, 0, 0, 0>;
constexpr two_sources pred_avg_v = predict_two<0, 1, 0, 0>;
constexpr two_sources pred_avg_h_h = predict_two<1, 0, 1, 0>;
constexpr two_sources pred_avg_h_v = predict_two<1, 0, 0, 1>;
constexpr two_sources pred_avg_v_v = predict_two<0, 1, 0, 1>;
constexpr two_sources pred_avg_hv = predict_two<1, 1, 0, 0>;
constexpr two_sources pred_avg_hv_h = predict_two<1, 1, 1, 0>;
constexpr two_sources pred_avg_hv_v = predict_two<1, 1, 0, 1>;
constexpr two_sources pred_avg_hv_hv = predict_two<1, 1, 1, 1>;

constexpr one_source one_routines[4] = {pred_copy, pred_h, pred_v, pred_hv};

// Indexed by forward halves * 4 + backward halves (bit 0 horizontal, bit 1 vertical);
// swap: the mirror image's routine runs with the sources exchanged.
struct two_entry {
    two_sources routine;
    bool swap;
};
constexpr two_entry two_routines[16] = {
    {pred_avg, false},      {pred_avg_h, true},     {pred_avg_v, true},     {pred_avg_hv, true},
    {pred_avg_h, false},    {pred_avg_h_h, false},  {pred_avg_h_v, false},  {pred_avg_hv_h, true},
    {pred_avg_v, false},    {pred_avg_h_v, true},   {pred_avg_v_v, false},  {pred_avg_hv_v, true},
    {pred_avg_hv, false},   {pred_avg_hv_h, false}, {pred_avg_hv_v, false}, {pred_avg_hv_hv, false},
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

}  // namespace

void form_prediction(const DecoderState& d, int16_t* block, int comp, int bx, int by, int h_forw,
                     int v_forw, int h_back, int v_back, int use_forw, int use_back) {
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
        const two_entry& e = two_routines[f.halves * 4 + b.halves];
        if (e.swap) e.routine(block, b.s, b.stride, f.s, f.stride);
        else e.routine(block, f.s, f.stride, b.s, b.stride);
    } else if (use_back) {
        source b(back, width, height, bx, by, h_back, v_back);
        one_routines[b.halves](block, b.s, b.stride);
    } else {
        // Forward, and also a prediction with neither direction (not in a valid stream).
        source f(forw, width, height, bx, by, h_forw, v_forw);
        one_routines[f.halves](block, f.s, f.stride);
    }
}

}  // namespace torvo
