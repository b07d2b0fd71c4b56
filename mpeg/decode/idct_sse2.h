// The inverse DCT's SSE2 bodies (x86-64), for idct.cpp, which defines lanes, ulanes and
// idct8: the sum of one or two basis images, and the row passes eight rows at a time.
#pragma once
#include <emmintrin.h>
#include <cstring>

namespace torvo {
namespace {

// A block of one or two coefficients (other than a lone DC) as the sum of their basis
// images (only the first without Two). Each contribution (v * basis + 32768) >> 16 is the
// high half of the 32-bit product plus bit 15 of its low half; |v| <= 32768 keeps each
// within +-7880 and a sum of two within 16 bits, so no lane wraps, and the table's clip
// (a sum within -512..511 to -256..255) is a min and a max.
template <bool Two>
inline block_rows basis_rows(const DecoderState& d, int p1, int16_t v1, int p2, int16_t v2) {
    const __m128i* b1 = reinterpret_cast<const __m128i*>(d.basis_images[p1]);
    const __m128i* b2 = reinterpret_cast<const __m128i*>(d.basis_images[p2]);
    const __m128i vv1 = _mm_set1_epi16(v1), vv2 = _mm_set1_epi16(v2);
    const __m128i lo = _mm_set1_epi16(-256), hi = _mm_set1_epi16(255);
    auto contribution = [](__m128i b, __m128i v) {
        return _mm_add_epi16(_mm_mulhi_epi16(b, v), _mm_srli_epi16(_mm_mullo_epi16(b, v), 15));
    };
    block_rows x;
#pragma GCC unroll 8
    for (int r = 0; r < 8; ++r) {
        __m128i t = contribution(_mm_load_si128(b1 + r), vv1);
        if (Two) t = _mm_add_epi16(t, contribution(_mm_load_si128(b2 + r), vv2));
        x.r[r] = row_lanes(_mm_min_epi16(_mm_max_epi16(t, lo), hi));
    }
    return x;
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

// The row passes of block (held transposed with Transposed), eight rows at once on the
// transposed block, into x.
template <bool Transposed>
inline void row_passes(int16_t* block, ulanes* x) {
    std::memcpy(x, block, 8 * sizeof(ulanes));
    if (!Transposed) transpose(x);
    idct8(x);
    transpose(x);
}

}  // namespace
}  // namespace torvo
