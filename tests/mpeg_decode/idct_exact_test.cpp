// The fast transform against a plain reading of its fixed-point definition: 16-bit sums
// that wrap, products of which only the upper half is kept, the column pass rounding with
// (y + 3) >> 3. Every one of the 64 outputs of a dense block must match exactly, so a
// constant off by one, a swapped output or another rounding shows here by name instead of
// only in a stream's hash.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include "mpeg/decode/reconstruct.h"

namespace {

// The ten constants: each quantity scaled by 16384 (K9 by 32768). K1 is one below the
// rounded value, as the transform has always used it.
const double kRoot2 = std::sqrt(2.0), kPi = std::acos(-1.0);
struct Constant { int value; double quantity; };
const Constant kK[10] = {
    {8867, kRoot2 * std::sin(2 * kPi / 16)},
    {12539, kRoot2 * (std::cos(2 * kPi / 16) - std::sin(2 * kPi / 16))},
    {-30274, -kRoot2 * (std::cos(2 * kPi / 16) + std::sin(2 * kPi / 16))},
    {4520, kRoot2 * std::sin(kPi / 16)},
    {18205, kRoot2 * (std::cos(kPi / 16) - std::sin(kPi / 16))},
    {-27246, -kRoot2 * (std::cos(kPi / 16) + std::sin(kPi / 16))},
    {19266, kRoot2 * std::cos(3 * kPi / 16)},
    {-6393, kRoot2 * (std::sin(3 * kPi / 16) - std::cos(3 * kPi / 16))},
    {-32138, -kRoot2 * (std::cos(3 * kPi / 16) + std::sin(3 * kPi / 16))},
    {23170, 2 * std::cos(kPi / 4)},
};

TEST(IdctConstants, AreTheScaledRotations) {
    for (int k = 0; k < 10; ++k) EXPECT_NEAR(kK[k].value, 16384 * kK[k].quantity, 1.0) << "K" << k;
}

int16_t w(int v) { return int16_t(v); }  // 16-bit two's-complement wrap
int16_t hi(int16_t a, int k) { return w((int32_t(a) * k) >> 16); }

void reference_pass(int16_t* x, int step, bool column) {
    auto K = [](int k) { return kK[k].value; };
    int16_t x0 = x[0], x1 = x[step], x2 = x[2 * step], x3 = x[3 * step];
    int16_t x4 = x[4 * step], x5 = x[5 * step], x6 = x[6 * step], x7 = x[7 * step];
    int16_t p = hi(w(w(4 * x2) + w(4 * x6)), K(0));
    int16_t t2 = w(hi(w(4 * x2), K(1)) + p), t3 = w(hi(w(4 * x6), K(2)) + p);
    int16_t s0 = w(x0 + x4), s1 = w(x0 - x4);
    int16_t a0 = w(s0 + t2), a3 = w(s0 - t2), a1 = w(s1 + t3), a2 = w(s1 - t3);
    int16_t q = hi(w(w(4 * x1) + w(4 * x7)), K(3));
    int16_t o1 = w(hi(w(4 * x1), K(4)) + q), o7 = w(hi(w(4 * x7), K(5)) + q);
    int16_t r = hi(w(w(4 * x5) + w(4 * x3)), K(6));
    int16_t o5 = w(hi(w(4 * x5), K(7)) + r), o3 = w(hi(w(4 * x3), K(8)) + r);
    int16_t b0 = w(o1 + o5), d1 = w(o1 - o5), b3 = w(o7 + o3), d2 = w(o7 - o3);
    int16_t m1 = hi(w(2 * w(d1 + d2)), K(9)), m2 = hi(w(2 * w(d1 - d2)), K(9));
    int16_t y[8] = {w(a0 + b0), w(a1 + m1), w(a2 + m2), w(a3 + b3),
                    w(a3 - b3), w(a2 - m2), w(a1 - m1), w(a0 - b0)};
    for (int i = 0; i < 8; ++i) x[i * step] = column ? w(w(y[i] + 3) >> 3) : y[i];
}

void reference_idct(int16_t* block) {
    for (int row = 0; row < 8; ++row) reference_pass(block + 8 * row, 1, false);
    for (int col = 0; col < 8; ++col) reference_pass(block + col, 8, true);
}

TEST(IdctExact, DenseBlockMatchesTheFixedPointDefinition) {
    // Every coefficient non-zero, within the stream's range, none of the passes wrapping.
    // Picked among random dense blocks as one in which each of the ten constants, moved by
    // one either way, changes at least one of the 64 outputs: most single products only
    // decide an output now and then.
    static const int16_t coef[64] = {
        -1183, 62, -174, 852, -380, -182, -1059, 949,
        564, 657, -467, 1053, 405, 125, 451, 540,
        -583, 1168, 887, 84, -1226, 665, 1184, 695,
        494, 112, 1095, 1090, -492, -745, -728, 362,
        744, -565, 569, -439, -1067, -118, 1235, -636,
        -890, -1267, 124, 458, 1162, -1271, -441, 1020,
        -1070, -722, 196, 474, 182, -834, -562, -68,
        -273, -33, -880, -1088, -1189, 631, -1106, 952,
    };
    int16_t expected[64], block[64];
    std::copy(coef, coef + 64, expected);
    std::copy(coef, coef + 64, block);
    reference_idct(expected);
    torvo::fast_idct(block);
    for (int n = 0; n < 64; ++n) EXPECT_EQ(block[n], expected[n]) << "row " << n / 8 << " column " << n % 8;
}

}  // namespace
