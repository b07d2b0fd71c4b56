// The ordered dither's SSE2 body (x86-64), for dither_ordered.cpp, which defines
// ordered_pixels: sixteen pixels at a time with the values the look-up tables hold,
// worked out with saturating arithmetic (an 8-bit lane saturates exactly where the
// tables clamp to 0..255).
#pragma once
#include <emmintrin.h>
#include <cstdint>

namespace torvo {
namespace {

// Per lane of sixteen pixels of one row: the dither offsets d (luma) and dc (chroma)
// of each pixel's column phase, split into their positive and negative parts.
struct OrderedRow {
    __m128i d_plus, d_minus, dc_plus, dc_minus;
};

inline OrderedRow ordered_row(const int8_t (&matrix)[4][4], int row, bool restricted) {
    alignas(16) uint8_t dp[16], dm[16], cp[16], cm[16];
    for (int x = 0; x < 16; ++x) {
        int d = matrix[row & 3][x & 3], dc = restricted ? 2 * d + 1 : 4 * d + 2;
        dp[x] = uint8_t(d > 0 ? d : 0), dm[x] = uint8_t(d < 0 ? -d : 0);
        cp[x] = uint8_t(dc > 0 ? dc : 0), cm[x] = uint8_t(dc < 0 ? -dc : 0);
    }
    auto load = [](const uint8_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); };
    return {load(dp), load(dm), load(cp), load(cm)};
}

// The chroma code part ((quantised & C0h) ^ 80h) of sixteen samples v, one per pixel:
// the sample moved by dc towards 128, clamped, and for the restricted palette doubled
// about 128 and clamped again.
inline __m128i chroma_part(__m128i v, const OrderedRow& k, bool restricted) {
    // v - dc for v >= 128, v + dc below.
    __m128i down = _mm_adds_epu8(_mm_subs_epu8(v, k.dc_plus), k.dc_minus);
    __m128i up = _mm_subs_epu8(_mm_adds_epu8(v, k.dc_plus), k.dc_minus);
    __m128i high = _mm_cmplt_epi8(v, _mm_setzero_si128());  // v >= 128
    __m128i i = _mm_or_si128(_mm_and_si128(high, down), _mm_andnot_si128(high, up));
    if (restricted) {
        __m128i h = _mm_subs_epu8(i, _mm_set1_epi8(64));  // 2i - 128, clamped
        i = _mm_adds_epu8(h, h);
    }
    return _mm_xor_si128(_mm_and_si128(i, _mm_set1_epi8(int8_t(0xC0))), _mm_set1_epi8(int8_t(0x80)));
}

// Pixels 0.. of one line in steps of sixteen; returns how many were done.
inline int ordered_sse2(const OrderedRow& k, bool restricted, const uint8_t* y, const uint8_t* cbp,
                 const uint8_t* crp, uint8_t* line, int width) {
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x));
        __m128i luma = _mm_and_si128(_mm_adds_epu8(_mm_subs_epu8(l, k.d_plus), k.d_minus),
                                     _mm_set1_epi8(int8_t(0xF0)));
        __m128i cb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cbp + x / 2));
        __m128i cr = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(crp + x / 2));
        // Each chroma sample serves two pixels.
        __m128i cb_part = chroma_part(_mm_unpacklo_epi8(cb, cb), k, restricted);
        __m128i cr_part = chroma_part(_mm_unpacklo_epi8(cr, cr), k, restricted);
        __m128i p = _mm_or_si128(luma, _mm_and_si128(_mm_srli_epi16(cb_part, 4), _mm_set1_epi8(0x0C)));
        p = _mm_or_si128(p, _mm_and_si128(_mm_srli_epi16(cr_part, 6), _mm_set1_epi8(0x03)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x), p);
    }
    return x;
}

// The lines of one call: sixteen pixels at a time, the rest through the phase tables.
struct OrderedLines {
    OrderedRow rows[4];  // by row & 3
    bool restricted;
    OrderedLines(const int8_t (&matrix)[4][4], bool restricted_range) : restricted(restricted_range) {
        for (int p = 0; p < 4; ++p) rows[p] = ordered_row(matrix, p, restricted);
    }
    // Row r of the picture, whose phase tables are t.
    void line(const uint8_t* t, int r, const uint8_t* y, const uint8_t* cbp, const uint8_t* crp,
              uint8_t* out, int width) const {
        int x = ordered_sse2(rows[r & 3], restricted, y, cbp, crp, out, width);
        ordered_pixels(t, y, cbp, crp, out, x, width);
    }
};

}  // namespace
}  // namespace torvo
