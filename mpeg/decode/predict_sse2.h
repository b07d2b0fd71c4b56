// The prediction routines' SSE2 bodies (x86-64), for predict.cpp, which defines target:
// N x N samples (8, or 16 for a macroblock's luma), one row of N at a time.
#pragma once
#include <emmintrin.h>

namespace torvo {
namespace {

template <int N>
inline __m128i load(const uint8_t* s) {
    if constexpr (N == 8) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
    else return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
}

// The four-sample average (a + b + c + d + 2) >> 2 of eight samples, formed in 16 bits.
inline __m128i average4(__m128i a, __m128i b, __m128i c, __m128i d) {
    __m128i sum = _mm_add_epi16(_mm_add_epi16(a, b), _mm_add_epi16(c, d));
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(2)), 2);
}

// The N samples of one row, interpolated as their half flags say: pavgb is
// (a + b + 1) >> 1; the four-sample average is formed in 16 bits.
template <int N, int H, int V>
inline __m128i row(const uint8_t* s, int stride) {
    if constexpr (H && V) {
        const __m128i zero = _mm_setzero_si128();
        __m128i a = load<N>(s), b = load<N>(s + 1), c = load<N>(s + stride), d = load<N>(s + stride + 1);
        __m128i lo = average4(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero),
                              _mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(d, zero));
        if constexpr (N == 8) return _mm_packus_epi16(lo, lo);
        __m128i hi = average4(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero),
                              _mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(d, zero));
        return _mm_packus_epi16(lo, hi);
    } else if constexpr (H) {
        return _mm_avg_epu8(load<N>(s), load<N>(s + 1));
    } else if constexpr (V) {
        return _mm_avg_epu8(load<N>(s), load<N>(s + stride));
    } else {
        return load<N>(s);
    }
}

// block[k] += p[k] - 128 for the eight 16-bit values of one block row.
inline void add_row(int16_t* block, __m128i p8) {
    __m128i p = _mm_sub_epi16(_mm_unpacklo_epi8(p8, _mm_setzero_si128()), _mm_set1_epi16(128));
    __m128i* b = reinterpret_cast<__m128i*>(block);
    _mm_storeu_si128(b, _mm_add_epi16(_mm_loadu_si128(b), p));
}

template <int N, bool Store>
inline void put_row(target& t, int r, __m128i p) {
    uint8_t* dst = t.dst() + r * t.dst_stride;
    if constexpr (!Store) add_row(t.block() + 8 * r, p);
    else if constexpr (N == 8) _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), p);
    else _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), p);
}

template <int N, int H, int V, bool Store>
void predict_one(target t, const uint8_t* __restrict s, int stride) {
    for (int r = 0; r < N; ++r, s += stride) put_row<N, Store>(t, r, row<N, H, V>(s, stride));
}

template <int N, int H1, int V1, int H2, int V2, bool Store>
void predict_two(target t, const uint8_t* __restrict s1, int stride1, const uint8_t* __restrict s2,
                 int stride2) {
    for (int r = 0; r < N; ++r, s1 += stride1, s2 += stride2)
        put_row<N, Store>(t, r, _mm_avg_epu8(row<N, H1, V1>(s1, stride1), row<N, H2, V2>(s2, stride2)));
}

}  // namespace
}  // namespace torvo
