// The true-colour output's SSE2 body (x86-64), and an AVX2 one for the processors that
// have it, for dither_truecolor.cpp, which defines truecolor_pixels.
#pragma once
#include <immintrin.h>
#include <cstdint>
#include <cstring>

namespace torvo {
namespace {

// Sixteen pixels at a time from x (even); the rest of the line goes through
// truecolor_pixels. The products fit in 16 bits (|179 * 128| + 64 < 32768), so the lanes
// compute the same values, and packus_epi16 is the clamp to 0..255.
int truecolor_sse2(const uint8_t* y, const uint8_t* cbp, const uint8_t* crp, uint8_t* out, int x, int width) {
    const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi16(128), round = _mm_set1_epi16(64);
    const __m128i k179 = _mm_set1_epi16(179), k44 = _mm_set1_epi16(44), k91 = _mm_set1_epi16(91),
                  k227 = _mm_set1_epi16(227);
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

// Each 16-bit chroma term for its two pixels, in their order: pixels 0-15 in lo, 16-31 in
// hi (the unpacks work within each 128-bit lane).
__attribute__((target("avx2"))) inline void for_pixel_pairs(const __m256i& v, __m256i& lo, __m256i& hi) {
    const __m256i a = _mm256_unpacklo_epi16(v, v), b = _mm256_unpackhi_epi16(v, v);
    lo = _mm256_permute2x128_si256(a, b, 0x20);
    hi = _mm256_permute2x128_si256(a, b, 0x31);
}

// Sixteen chroma samples less 128, in 16 bits.
__attribute__((target("avx2"))) inline void chroma_terms(const uint8_t* p, __m256i& out) {
    out = _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                           _mm256_set1_epi16(128));
}

// The SSE2 body's values, thirty-two pixels at a time, while at least two pixels follow
// them: each lane's twelve bytes are stored as sixteen, the four after them overwritten
// by the next store, the last four by the pixels after these. Returns where it stopped.
__attribute__((target("avx2"))) int truecolor_avx2(const uint8_t* y, const uint8_t* cbp, const uint8_t* crp,
                                                   uint8_t* out, int width) {
    const __m256i zero = _mm256_setzero_si256(), round = _mm256_set1_epi16(64);
    const __m256i k179 = _mm256_set1_epi16(179), k44 = _mm256_set1_epi16(44), k91 = _mm256_set1_epi16(91),
                  k227 = _mm256_set1_epi16(227);
    // B G R 0 of four pixels in each lane to their twelve bytes.
    const __m256i twelve = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                            0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int x = 0;
    for (; x + 34 <= width; x += 32) {
        __m256i cb, cr;
        chroma_terms(cbp + x / 2, cb);
        chroma_terms(crp + x / 2, cr);
        const __m256i rr = _mm256_srai_epi16(_mm256_add_epi16(_mm256_mullo_epi16(cr, k179), round), 7);
        const __m256i gg = _mm256_srai_epi16(
            _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(cb, k44), _mm256_mullo_epi16(cr, k91)), round), 7);
        const __m256i bb = _mm256_srai_epi16(_mm256_add_epi16(_mm256_mullo_epi16(cb, k227), round), 7);
        __m256i r_lo, r_hi, g_lo, g_hi, b_lo, b_hi;
        for_pixel_pairs(rr, r_lo, r_hi);
        for_pixel_pairs(gg, g_lo, g_hi);
        for_pixel_pairs(bb, b_lo, b_hi);
        const __m256i l8 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + x));
        const __m256i lo = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(l8));
        const __m256i hi = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(l8, 1));
        // packus also works within lanes: the permute puts the pixels back in order.
        const __m256i B =
            _mm256_permute4x64_epi64(_mm256_packus_epi16(_mm256_add_epi16(lo, b_lo), _mm256_add_epi16(hi, b_hi)), 0xD8);
        const __m256i G =
            _mm256_permute4x64_epi64(_mm256_packus_epi16(_mm256_sub_epi16(lo, g_lo), _mm256_sub_epi16(hi, g_hi)), 0xD8);
        const __m256i R =
            _mm256_permute4x64_epi64(_mm256_packus_epi16(_mm256_add_epi16(lo, r_lo), _mm256_add_epi16(hi, r_hi)), 0xD8);
        const __m256i bg_lo = _mm256_unpacklo_epi8(B, G), bg_hi = _mm256_unpackhi_epi8(B, G);
        const __m256i r0_lo = _mm256_unpacklo_epi8(R, zero), r0_hi = _mm256_unpackhi_epi8(R, zero);
        // Four pixels each: lane 0 of quad k holds pixels 4k..4k+3, lane 1 pixels 16 on.
        const __m256i quad[4] = {_mm256_shuffle_epi8(_mm256_unpacklo_epi16(bg_lo, r0_lo), twelve),
                                 _mm256_shuffle_epi8(_mm256_unpackhi_epi16(bg_lo, r0_lo), twelve),
                                 _mm256_shuffle_epi8(_mm256_unpacklo_epi16(bg_hi, r0_hi), twelve),
                                 _mm256_shuffle_epi8(_mm256_unpackhi_epi16(bg_hi, r0_hi), twelve)};
        uint8_t* o = out + 3 * x;
        for (int k = 0; k < 4; ++k)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 12 * k), _mm256_castsi256_si128(quad[k]));
        for (int k = 0; k < 4; ++k)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 48 + 12 * k), _mm256_extracti128_si256(quad[k], 1));
    }
    return x;
}

// One line: thirty-two pixels at a time where the processor has AVX2, then sixteen, the
// rest through truecolor_pixels.
inline void truecolor_line(const uint8_t* y, const uint8_t* cbp, const uint8_t* crp, uint8_t* out, int width) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    int x = avx2 ? truecolor_avx2(y, cbp, crp, out, width) : 0;
    x = truecolor_sse2(y, cbp, crp, out, x, width);
    truecolor_pixels(y, cbp, crp, out, x, width);
}

}  // namespace
}  // namespace torvo
