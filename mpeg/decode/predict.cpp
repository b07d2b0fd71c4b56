// Motion-compensated prediction: one routine per combination of half-pel flags, so no
// flag is tested inside the sample loops. Each adds prediction - 128 into the block.
#include <algorithm>
#include <cstring>
#include "mpeg/decode/reconstruct.h"
#include "mpeg/simd.h"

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

#if TORVO_SSE2
inline __m128i load8(const uint8_t* s) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)); }

// The eight samples of one row, interpolated as sample() does: pavgb is (a + b + 1) >> 1;
// the four-sample average is formed in 16 bits.
template <int H, int V>
inline __m128i row8(const uint8_t* s, int stride) {
    if constexpr (H && V) {
        const __m128i zero = _mm_setzero_si128();
        __m128i a = _mm_add_epi16(_mm_unpacklo_epi8(load8(s), zero), _mm_unpacklo_epi8(load8(s + 1), zero));
        __m128i b = _mm_add_epi16(_mm_unpacklo_epi8(load8(s + stride), zero),
                                  _mm_unpacklo_epi8(load8(s + stride + 1), zero));
        __m128i sum = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(a, b), _mm_set1_epi16(2)), 2);
        return _mm_packus_epi16(sum, sum);
    } else if constexpr (H) {
        return _mm_avg_epu8(load8(s), load8(s + 1));
    } else if constexpr (V) {
        return _mm_avg_epu8(load8(s), load8(s + stride));
    } else {
        return load8(s);
    }
}

// block[k] += p[k] - 128 for the eight 16-bit values of one block row.
inline void add_row(int16_t* block, __m128i p8) {
    __m128i p = _mm_sub_epi16(_mm_unpacklo_epi8(p8, _mm_setzero_si128()), _mm_set1_epi16(128));
    __m128i* b = reinterpret_cast<__m128i*>(block);
    _mm_storeu_si128(b, _mm_add_epi16(_mm_loadu_si128(b), p));
}

// Where a prediction goes: added into a block (prediction - 128 per sample), or, for a
// block with no coded residual, stored as the pixels themselves, which is what adding it
// to zeros and storing the block would give.
struct target {
    int16_t* block;
    uint8_t* dst;
    int dst_stride;
};

template <bool Store>
inline void put_row(target& t, int r, __m128i p8) {
    if constexpr (Store) _mm_storel_epi64(reinterpret_cast<__m128i*>(t.dst + r * t.dst_stride), p8);
    else add_row(t.block + 8 * r, p8);
}

template <int H, int V, bool Store>
void predict_one(target t, const uint8_t* __restrict s, int stride) {
    for (int r = 0; r < 8; ++r, s += stride) put_row<Store>(t, r, row8<H, V>(s, stride));
}

template <int H1, int V1, int H2, int V2, bool Store>
void predict_two(target t, const uint8_t* __restrict s1, int stride1, const uint8_t* __restrict s2,
                 int stride2) {
    for (int r = 0; r < 8; ++r, s1 += stride1, s2 += stride2)
        put_row<Store>(t, r, _mm_avg_epu8(row8<H1, V1>(s1, stride1), row8<H2, V2>(s2, stride2)));
}
#else
struct target {
    int16_t* block;
    uint8_t* dst;
    int dst_stride;
};

template <bool Store>
inline void put_sample(target& t, int r, int k, int p) {
    if constexpr (Store) t.dst[r * t.dst_stride + k] = uint8_t(p);
    else t.block[8 * r + k] = int16_t(t.block[8 * r + k] + p - 128);
}

template <int H, int V, bool Store>
void predict_one(target t, const uint8_t* __restrict s, int stride) {
    for (int r = 0; r < 8; ++r, s += stride)
        for (int k = 0; k < 8; ++k) put_sample<Store>(t, r, k, sample<H, V>(s, stride, k));
}

template <int H1, int V1, int H2, int V2, bool Store>
void predict_two(target t, const uint8_t* __restrict s1, int stride1, const uint8_t* __restrict s2,
                 int stride2) {
    for (int r = 0; r < 8; ++r, s1 += stride1, s2 += stride2)
        for (int k = 0; k < 8; ++k)
            put_sample<Store>(t, r, k, (sample<H1, V1>(s1, stride1, k) + sample<H2, V2>(s2, stride2, k) + 1) >> 1);
}
#endif

// The fourteen routines, for either target; two sources are (first, second) as their
// halves say.
template <bool Store>
struct routines {
    using one_source = void (*)(target, const uint8_t*, int);
    using two_sources = void (*)(target, const uint8_t*, int, const uint8_t*, int);
    static constexpr one_source pred_copy = predict_one<0, 0, Store>;
    static constexpr one_source pred_h = predict_one<1, 0, Store>;
    static constexpr one_source pred_v = predict_one<0, 1, Store>;
    static constexpr one_source pred_hv = predict_one<1, 1, Store>;
    static constexpr two_sources pred_avg = predict_two<0, 0, 0, 0, Store>;
    static constexpr two_sources pred_avg_h = predict_two<1, 0, 0, 0, Store>;
    static constexpr two_sources pred_avg_v = predict_two<0, 1, 0, 0, Store>;
    static constexpr two_sources pred_avg_h_h = predict_two<1, 0, 1, 0, Store>;
    static constexpr two_sources pred_avg_h_v = predict_two<1, 0, 0, 1, Store>;
    static constexpr two_sources pred_avg_v_v = predict_two<0, 1, 0, 1, Store>;
    static constexpr two_sources pred_avg_hv = predict_two<1, 1, 0, 0, Store>;
    static constexpr two_sources pred_avg_hv_h = predict_two<1, 1, 1, 0, Store>;
    static constexpr two_sources pred_avg_hv_v = predict_two<1, 1, 0, 1, Store>;
    static constexpr two_sources pred_avg_hv_hv = predict_two<1, 1, 1, 1, Store>;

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
    using r = routines<Store>;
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
    predict<false>(d, {block, nullptr, 0}, comp, bx, by, h_forw, v_forw, h_back, v_back, use_forw, use_back);
}

void store_prediction(const DecoderState& d, uint8_t* dst, int dst_stride, int comp, int bx, int by,
                      int h_forw, int v_forw, int h_back, int v_back, int use_forw, int use_back) {
    predict<true>(d, {nullptr, dst, dst_stride}, comp, bx, by, h_forw, v_forw, h_back, v_back, use_forw,
                  use_back);
}

bool store_luma_copy(const DecoderState& d, uint8_t* dst, int x, int y, int h_forw, int v_forw,
                     int h_back, int v_back, int use_forw, int use_back) {
    if (use_forw && use_back) return false;
    const int h = use_back ? h_back : h_forw, v = use_back ? v_back : v_forw;
    if ((h & 1) || (v & 1)) return false;
    const int width = d.coded_width, sx = x + (h >> 1), sy = y + (v >> 1);
    if (sx < 0 || sy < 0 || sx + 16 > width || sy + 16 > d.coded_height) return false;
    const uint8_t* s = (use_back ? d.new_ref.y : d.old_ref.y) + int32_t(sy) * width + sx;
    for (int r = 0; r < 16; ++r, s += width, dst += width) std::memcpy(dst, s, 16);
    return true;
}

}  // namespace torvo
