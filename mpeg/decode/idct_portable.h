// The inverse DCT's plain C++ bodies, for idct.cpp, which defines lanes, ulanes, wide and
// idct8: the sum of one or two basis images, and the row passes one row at a time.
#pragma once
#include <algorithm>
#include <cstring>

namespace torvo {
namespace {

// A block of one or two coefficients (other than a lone DC) as the sum of their basis
// images. Sums outside the clip table clamp the way the table does inside it.
inline void basis_sum(const DecoderState& d, int16_t* block) {
    const coef_list& l = d.coefs;
    const int16_t* clip = d.idct_clip_table + 512;
    const int32_t v1 = l.coef_val[0];
    const int16_t* b1 = d.basis_images[l.coef_pos[0]];
    if (l.ncoeff == 1) {
        for (int n = 0; n < 64; ++n) {
            int t = int16_t((v1 * b1[n] + 32768) >> 16);
            block[n] = clip[std::clamp(t, -512, 511)];
        }
        return;
    }
    const int32_t v2 = l.coef_val[1];
    const int16_t* b2 = d.basis_images[l.coef_pos[1]];
    for (int n = 0; n < 64; ++n) {
        int t = int16_t(((v1 * b1[n] + 32768) >> 16) + ((v2 * b2[n] + 32768) >> 16));
        block[n] = clip[std::clamp(t, -512, 511)];
    }
}

// Upper half of the 32-bit product of a 16-bit value (each lane) and a constant.
inline int hi(int a, int k) { return (int32_t(int16_t(a)) * k) >> 16; }
inline ulanes hi(ulanes a, int k) {
    return ulanes(__builtin_convertvector((__builtin_convertvector(lanes(a), wide) * k) >> 16, lanes));
}

// The row passes of block, one row at a time in place, then into x.
inline void row_passes(int16_t* block, ulanes* x) {
    for (int row = 0; row < 8; ++row) idct8(block + 8 * row);
    std::memcpy(x, block, 8 * sizeof(ulanes));
}

}  // namespace
}  // namespace torvo
