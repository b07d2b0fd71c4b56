// Storing an inverse-transformed block as pixels, SSE2 bodies (x86-64), for
// frame_store.cpp and idct.cpp: two rows of eight at a time.
#pragma once
#include <emmintrin.h>
#include <cstdint>
#include "mpeg/decode/reconstruct.h"

namespace torvo {
namespace {

inline void store_two(uint8_t* dst, int stride, __m128i p) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), p);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + stride), _mm_unpackhi_epi64(p, p));
}

// dst = x + 128, clamped: packs_epi16 saturates to -128..127, the xor adds 128.
inline void store_rows(const block_rows& x, uint8_t* dst, int stride) {
    const __m128i bias = _mm_set1_epi8(int8_t(0x80));
#pragma GCC unroll 4
    for (int r = 0; r < 8; r += 2, dst += 2 * stride)
        store_two(dst, stride, _mm_xor_si128(_mm_packs_epi16(__m128i(x.r[r]), __m128i(x.r[r + 1])), bias));
}

// dst = dst + x, clamped to 0..255 (packus_epi16).
inline void add_rows(const block_rows& x, uint8_t* dst, int stride) {
    const __m128i zero = _mm_setzero_si128();
#pragma GCC unroll 4
    for (int r = 0; r < 8; r += 2, dst += 2 * stride) {
        __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst)), zero);
        __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + stride)), zero);
        store_two(dst, stride, _mm_packus_epi16(_mm_add_epi16(a, __m128i(x.r[r])), _mm_add_epi16(b, __m128i(x.r[r + 1]))));
    }
}

// dst = dst + v for every pixel, clamped to 0..255 (add_rows of a block of v): a
// saturating add of v's positive part, then a saturating subtract of its negative part.
inline void add_constant(int v, uint8_t* dst, int stride) {
    const __m128i up = _mm_set1_epi8(int8_t(v < 0 ? 0 : v > 255 ? 255 : v));
    const __m128i down = _mm_set1_epi8(int8_t(v > 0 ? 0 : v < -255 ? 255 : -v));
#pragma GCC unroll 8
    for (int r = 0; r < 8; ++r, dst += stride) {
        const __m128i p = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_subs_epu8(_mm_adds_epu8(p, up), down));
    }
}

}  // namespace
}  // namespace torvo
