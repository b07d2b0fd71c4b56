// Inverse DCT: basis images for blocks of up to two coefficients, otherwise a separable
// 16-bit fixed-point transform that keeps the high half of each product.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "mpeg/decode/decode.h"
#include "mpeg/decode/reconstruct.h"

namespace torvo {

void init_idct(Context& c) {
    DecoderState& d = c.decoder;
    for (int i = -512; i < 512; ++i) d.idct_clip_table[i + 512] = int16_t(std::clamp(i, -256, 255));
    const double pi = std::acos(-1.0);
    for (int u = 0; u < 8; ++u) {
        for (int v = 0; v < 8; ++v) {
            double scale = (u ? 1.0 : std::sqrt(0.5)) * (v ? 1.0 : std::sqrt(0.5)) * 16384.0;
            double column[8];
            for (int i = 0; i < 8; ++i) column[i] = std::cos((i + 0.5) * v * pi / 8);
            for (int j = 0; j < 8; ++j) {
                double row = std::cos((j + 0.5) * u * pi / 8) * scale;
                for (int i = 0; i < 8; ++i)
                    d.basis_images[8 * u + v][8 * j + i] = int16_t(std::floor(row * column[i] + 0.5));
            }
        }
    }
}

void sparse_idct(const DecoderState& d, int16_t* block) {
    const coef_list& l = d.coefs;
    if (l.ncoeff == 0) {
        std::memset(block, 0, 64 * sizeof(int16_t));
        return;
    }
    if (l.ncoeff == 1 && l.coef_pos[0] == 0) {
        int16_t dc = int16_t(int16_t(l.coef_val[0] + 4) >> 3);
        for (int n = 0; n < 64; ++n) block[n] = dc;
        return;
    }
    // Sums outside the clip table clamp the way the table does inside it.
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

namespace {

constexpr int K0 = 8867, K1 = 12539, K2 = -30274, K3 = 4520, K4 = 18205, K5 = -27246,
              K6 = 19266, K7 = -6393, K8 = -32138, K9 = 23170;

// Upper half of the 32-bit product of a 16-bit value and a constant.
inline int hi(int a, int k) { return (int32_t(int16_t(a)) * k) >> 16; }

// One eight-point pass over x[0], x[step], ..., x[7 * step]; sums wrap to 16 bits.
template <bool column>
inline void idct_pass(int16_t* x, int step) {
    int x0 = x[0], x1 = x[step], x2 = x[2 * step], x3 = x[3 * step];
    int x4 = x[4 * step], x5 = x[5 * step], x6 = x[6 * step], x7 = x[7 * step];
    int p = hi(4 * x2 + 4 * x6, K0);
    int t2 = hi(4 * x2, K1) + p;
    int t3 = hi(4 * x6, K2) + p;
    int s0 = x0 + x4, s1 = x0 - x4;
    int a0 = s0 + t2, a3 = s0 - t2, a1 = s1 + t3, a2 = s1 - t3;
    int q = hi(4 * x1 + 4 * x7, K3);
    int o1 = hi(4 * x1, K4) + q;
    int o7 = hi(4 * x7, K5) + q;
    int r = hi(4 * x5 + 4 * x3, K6);
    int o5 = hi(4 * x5, K7) + r;
    int o3 = hi(4 * x3, K8) + r;
    int b0 = o1 + o5, d1 = o1 - o5, b3 = o7 + o3, d2 = o7 - o3;
    int m1 = hi(2 * (d1 + d2), K9);
    int m2 = hi(2 * (d1 - d2), K9);
    int y[8] = {a0 + b0, a1 + m1, a2 + m2, a3 + b3, a3 - b3, a2 - m2, a1 - m1, a0 - b0};
    for (int k = 0; k < 8; ++k)
        x[k * step] = column ? int16_t(int16_t(y[k] + 3) >> 3) : int16_t(y[k]);
}

}  // namespace

void fast_idct(int16_t* block) {
    for (int row = 0; row < 8; ++row) idct_pass<false>(block + 8 * row, 1);
    for (int col = 0; col < 8; ++col) idct_pass<true>(block + col, 8);
}

void idct_block(DecoderState& d, int16_t* block) {
    const coef_list& l = d.coefs;
    if (l.ncoeff <= 2) {
        sparse_idct(d, block);
        return;
    }
    std::memset(block, 0, 64 * sizeof(int16_t));
    for (int k = 0; k < l.ncoeff; ++k) block[l.coef_pos[k]] = l.coef_val[k];
    fast_idct(block);
}

}  // namespace torvo
