// Storing an inverse-transformed block as pixels, SSE2 bodies (x86-64), for
// frame_store.cpp: two rows of eight at a time.
#pragma once
#include <emmintrin.h>
#include <cstdint>

namespace torvo {
namespace {

inline __m128i two_rows(const int16_t* block) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
}

inline void store_two(uint8_t* dst, int stride, __m128i p) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), p);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + stride), _mm_unpackhi_epi64(p, p));
}

// dst = block + 128, clamped: packs_epi16 saturates to -128..127, the xor adds 128.
inline void store_block(const int16_t* __restrict block, uint8_t* __restrict dst, int stride) {
    const __m128i bias = _mm_set1_epi8(int8_t(0x80));
    for (int r = 0; r < 8; r += 2, block += 16, dst += 2 * stride)
        store_two(dst, stride, _mm_xor_si128(_mm_packs_epi16(two_rows(block), two_rows(block + 8)), bias));
}

// dst = dst + block, clamped to 0..255 (packus_epi16).
inline void add_block(const int16_t* __restrict block, uint8_t* __restrict dst, int stride) {
    const __m128i zero = _mm_setzero_si128();
    for (int r = 0; r < 8; r += 2, block += 16, dst += 2 * stride) {
        __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst)), zero);
        __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + stride)), zero);
        store_two(dst, stride, _mm_packus_epi16(_mm_add_epi16(a, two_rows(block)), _mm_add_epi16(b, two_rows(block + 8))));
    }
}

}  // namespace
}  // namespace torvo
