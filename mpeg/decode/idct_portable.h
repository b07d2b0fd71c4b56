// The inverse DCT's plain C++ bodies, for idct.cpp, which defines lanes, ulanes, wide and
// idct8: the sum of one or two basis images, and the row passes one row at a time.
#pragma once
#include <algorithm>
#include <cstring>

namespace torvo {
namespace {

// A block of one or two coefficients (other than a lone DC) as the sum of their basis
// images (only the first without Two). Sums outside the clip table clamp the way the
// table does inside it.
template <bool Two>
inline block_rows basis_rows(const DecoderState& d, int p1, int32_t v1, int p2, int32_t v2) {
    const int16_t* clip = d.idct_clip_table + 512;
    const int16_t* b1 = d.basis_images[p1];
    const int16_t* b2 = d.basis_images[p2];
    block_rows x;
    for (int n = 0; n < 64; ++n) {
        int t = int16_t(((v1 * b1[n] + 32768) >> 16) + (Two ? (v2 * b2[n] + 32768) >> 16 : 0));
        x.r[n / 8][n % 8] = clip[std::clamp(t, -512, 511)];
    }
    return x;
}

// Upper half of the 32-bit product of a 16-bit value (each lane) and a constant.
inline int hi(int a, int k) { return (int32_t(int16_t(a)) * k) >> 16; }
inline ulanes hi(ulanes a, int k) {
    return ulanes(__builtin_convertvector((__builtin_convertvector(lanes(a), wide) * k) >> 16, lanes));
}

// The row passes of block (held transposed with Transposed), one row at a time in place,
// then into x.
template <bool Transposed>
inline void row_passes(int16_t* block, ulanes* x) {
    if (Transposed) {
        int16_t t[64];
        for (int n = 0; n < 64; ++n) t[n] = block[transposed(n)];
        std::memcpy(block, t, sizeof t);
    }
    for (int row = 0; row < 8; ++row) idct8(block + 8 * row);
    std::memcpy(x, block, 8 * sizeof(ulanes));
}

}  // namespace
}  // namespace torvo
