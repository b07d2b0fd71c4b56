// 24-bit output: blue, green, red per pixel, for the VESA true-colour modes and files.
#include <cstdint>
#include <cstring>
#include "mpeg/output/methods.h"
#include "mpeg/simd.h"

namespace torvo {

namespace {

// Pixels x0.. of one line, one chroma sample per pixel pair; the colour offsets are
// formed in 16 bits exactly as written.
void truecolor_pixels(const uint8_t* y, const uint8_t* cbp, const uint8_t* crp, uint8_t* out,
                      int x0, int width) {
    int16_t cb = 0, cr = 0, r = 0, g = 0, b = 0;
    out += 3 * x0;
    for (int x = x0; x < width; ++x) {
        if ((x & 1) == 0 || x == x0) {
            cb = int16_t(cbp[x / 2] - 128);
            cr = int16_t(crp[x / 2] - 128);
            r = int16_t((179 * cr + 64) >> 7);
            g = int16_t((44 * cb + 91 * cr + 64) >> 7);
            b = int16_t((227 * cb + 64) >> 7);
        }
        int luma = y[x];
        *out++ = uint8_t(clip255(luma + b));
        *out++ = uint8_t(clip255(luma - g));
        *out++ = uint8_t(clip255(luma + r));
    }
}

#if TORVO_SSE2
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
#endif

}  // namespace

void dither_truecolor(Context& c, const RowSource& src, int first_row, int count) {
    size_t bytes = size_t(src.width) * 3;
    for (int j = 0; j < count; ++j) {
        const uint8_t* y = src.luma(j);
        const uint8_t* cbp = src.chroma_b(j);
        const uint8_t* crp = src.chroma_r(j);
        uint8_t* line = begin_line(c, bytes);
        int x = 0;
#if TORVO_SSE2
        x = truecolor_sse2(y, cbp, crp, line, src.width);
#endif
        truecolor_pixels(y, cbp, crp, line, x, src.width);
        emit_line(c, line, bytes, first_row + j);
    }
}

}  // namespace torvo
