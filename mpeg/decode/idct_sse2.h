// The inverse DCT's SSE2 bodies (x86-64), for idct.cpp, which defines lanes, ulanes and
// idct8: the sum of one or two basis images, and the row passes eight rows at a time.
#pragma once
#include <emmintrin.h>
#include <cstring>

namespace torvo {
namespace {

// A block of one or two coefficients (other than a lone DC) as the sum of their basis
// images. Each contribution (v * basis + 32768) >> 16 from the 32-bit products; |v| <= 32768
// keeps each within +-7880 and a sum of two within 16 bits, so no lane wraps, and the
// table's clip (a sum within -512..511 to -256..255) is a min and a max.
inline void basis_sum(const DecoderState& d, int16_t* block) {
    const coef_list& l = d.coefs;
    const int16_t* b1 = d.basis_images[l.coef_pos[0]];
    const __m128i vv1 = _mm_set1_epi16(l.coef_val[0]);
    const __m128i vv2 = _mm_set1_epi16(l.ncoeff == 1 ? int16_t(0) : l.coef_val[1]);
    const int16_t* b2 = l.ncoeff == 1 ? b1 : d.basis_images[l.coef_pos[1]];
    const __m128i round = _mm_set1_epi32(32768), lo = _mm_set1_epi16(-256), hi = _mm_set1_epi16(255);
    auto contribution = [&](const int16_t* b, __m128i v) {
        __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(b));
        __m128i pl = _mm_mullo_epi16(x, v), ph = _mm_mulhi_epi16(x, v);
        __m128i a = _mm_srai_epi32(_mm_add_epi32(_mm_unpacklo_epi16(pl, ph), round), 16);
        __m128i c = _mm_srai_epi32(_mm_add_epi32(_mm_unpackhi_epi16(pl, ph), round), 16);
        return _mm_packs_epi32(a, c);
    };
    for (int n = 0; n < 64; n += 8) {
        __m128i t = _mm_add_epi16(contribution(b1 + n, vv1), contribution(b2 + n, vv2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(block + n), _mm_min_epi16(_mm_max_epi16(t, lo), hi));
    }
}

// Upper half of the 32-bit product of each lane and a constant: pmulhw is exactly this,
// the upper 16 bits of each signed 16x16-bit product.
inline ulanes hi(ulanes a, int k) { return ulanes(_mm_mulhi_epi16(__m128i(a), _mm_set1_epi16(int16_t(k)))); }

// Rows become columns: lane r of x[k] takes lane k of x[r].
inline void transpose(ulanes* x) {
    __m128i a0 = _mm_unpacklo_epi16(__m128i(x[0]), __m128i(x[1])), a1 = _mm_unpackhi_epi16(__m128i(x[0]), __m128i(x[1]));
    __m128i a2 = _mm_unpacklo_epi16(__m128i(x[2]), __m128i(x[3])), a3 = _mm_unpackhi_epi16(__m128i(x[2]), __m128i(x[3]));
    __m128i a4 = _mm_unpacklo_epi16(__m128i(x[4]), __m128i(x[5])), a5 = _mm_unpackhi_epi16(__m128i(x[4]), __m128i(x[5]));
    __m128i a6 = _mm_unpacklo_epi16(__m128i(x[6]), __m128i(x[7])), a7 = _mm_unpackhi_epi16(__m128i(x[6]), __m128i(x[7]));
    __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    x[0] = ulanes(_mm_unpacklo_epi64(b0, b4)), x[1] = ulanes(_mm_unpackhi_epi64(b0, b4));
    x[2] = ulanes(_mm_unpacklo_epi64(b1, b5)), x[3] = ulanes(_mm_unpackhi_epi64(b1, b5));
    x[4] = ulanes(_mm_unpacklo_epi64(b2, b6)), x[5] = ulanes(_mm_unpackhi_epi64(b2, b6));
    x[6] = ulanes(_mm_unpacklo_epi64(b3, b7)), x[7] = ulanes(_mm_unpackhi_epi64(b3, b7));
}

// The row passes of block, eight rows at once on the transposed block, into x.
inline void row_passes(int16_t* block, ulanes* x) {
    std::memcpy(x, block, 8 * sizeof(ulanes));
    transpose(x);
    idct8(x);
    transpose(x);
}

}  // namespace
}  // namespace torvo
