// The true-colour output's SSE2 body (x86-64), for dither_truecolor.cpp, which defines
// truecolor_pixels.
#pragma once
#include <emmintrin.h>
#include <cstdint>
#include <cstring>

namespace torvo {
namespace {

// Sixteen pixels at a time; the rest of the line goes through truecolor_pixels. The
// products fit in 16 bits (|179 * 128| + 64 < 32768), so the lanes compute the same
// values, and packus_epi16 is the clamp to 0..255.
int truecolor_sse2(const uint8_t* y, const uint8_t* cbp, const uint8_t* crp, uint8_t* out, int width) {
    const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi16(128), round = _mm_set1_epi16(64);
    const __m128i k179 = _mm_set1_epi16(179), k44 = _mm_set1_epi16(44), k91 = _mm_set1_epi16(91),
                  k227 = _mm_set1_epi16(227);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        __m128i c8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cbp + x / 2));
        __m128i r8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(crp + x / 2));
        __m128i cb = _mm_sub_epi16(_mm_unpacklo_epi8(c8, zero), bias);
        __m128i cr = _mm_sub_epi16(_mm_unpacklo_epi8(r8, zero), bias);
        __m128i rr = _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(cr, k179), round), 7);
        __m128i gg = _mm_srai_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(cb, k44), _mm_mullo_epi16(cr, k91)), round), 7);
        __m128i bb = _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(cb, k227), round), 7);
        __m128i l8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x));
        __m128i lo = _mm_unpacklo_epi8(l8, zero), hi = _mm_unpackhi_epi8(l8, zero);
        // Each chroma lane serves two pixels.
        __m128i r_lo = _mm_unpacklo_epi16(rr, rr), r_hi = _mm_unpackhi_epi16(rr, rr);
        __m128i g_lo = _mm_unpacklo_epi16(gg, gg), g_hi = _mm_unpackhi_epi16(gg, gg);
        __m128i b_lo = _mm_unpacklo_epi16(bb, bb), b_hi = _mm_unpackhi_epi16(bb, bb);
        __m128i B = _mm_packus_epi16(_mm_add_epi16(lo, b_lo), _mm_add_epi16(hi, b_hi));
        __m128i G = _mm_packus_epi16(_mm_sub_epi16(lo, g_lo), _mm_sub_epi16(hi, g_hi));
        __m128i R = _mm_packus_epi16(_mm_add_epi16(lo, r_lo), _mm_add_epi16(hi, r_hi));
        // B G R 0 per pixel, then three bytes of each.
        __m128i bg_lo = _mm_unpacklo_epi8(B, G), bg_hi = _mm_unpackhi_epi8(B, G);
        __m128i r0_lo = _mm_unpacklo_epi8(R, zero), r0_hi = _mm_unpackhi_epi8(R, zero);
        alignas(16) uint32_t px[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(px), _mm_unpacklo_epi16(bg_lo, r0_lo));
        _mm_store_si128(reinterpret_cast<__m128i*>(px + 4), _mm_unpackhi_epi16(bg_lo, r0_lo));
        _mm_store_si128(reinterpret_cast<__m128i*>(px + 8), _mm_unpacklo_epi16(bg_hi, r0_hi));
        _mm_store_si128(reinterpret_cast<__m128i*>(px + 12), _mm_unpackhi_epi16(bg_hi, r0_hi));
        uint8_t* o = out + 3 * x;
#pragma GCC unroll 15
        for (int k = 0; k < 15; ++k) std::memcpy(o + 3 * k, &px[k], 4);  // the 4th byte is overwritten next
        std::memcpy(o + 45, &px[15], 3);
    }
    return x;
}

// One line: sixteen pixels at a time, the rest through truecolor_pixels.
inline void truecolor_line(const uint8_t* y, const uint8_t* cbp, const uint8_t* crp, uint8_t* out, int width) {
    int x = truecolor_sse2(y, cbp, crp, out, width);
    truecolor_pixels(y, cbp, crp, out, x, width);
}

}  // namespace
}  // namespace torvo
