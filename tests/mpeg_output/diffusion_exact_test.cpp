// Both error diffusions on a 4x3 picture, every output code worked out beforehand: a
// weight changed by one, or a share sent the wrong way, changes at least one code.
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "harness.h"

namespace {

using Method = void (*)(torvo::Context&, const torvo::RowSource&, int, int);

// Luma rows 17 133 147 234 / 147 105 27 27 / 108 232 162 163; chroma rows (for picture
// rows 0-1 and 2) Cb 31 77 / 37 205, Cr 192 218 / 2 214; full range palette, so chroma
// enters unchanged.
std::vector<uint8_t> run(Method method) {
    static const uint8_t y[12] = {17, 133, 147, 234, 147, 105, 27, 27, 108, 232, 162, 163};
    static const uint8_t cb[4] = {31, 77, 37, 205}, cr[4] = {192, 218, 2, 214};
    torvo_test::OutputHarness h;
    h.c.settings.restricted_range = torvo::Palette::full_range;
    torvo::RowSource src;
    src.y = y;
    src.cb = cb;
    src.cr = cr;
    src.y_stride = 4;
    src.c_stride = 2;
    src.width = 4;
    method(h.c, src, 0, 3);
    return h.bytes();
}

// Luma: sample + from above + from the left = v, level L = v >> 4, e = v - (16 L + 8); half
// of e (rounded down) goes right, the rest below.
//   17+0+0=17 L1 e-7   | 133+0-4=129 L8 e-7 | 147+0-4=143 L8 e7 | 234+0+3=237 L14 e5
//   147-3+0=144 L9 e-8 | 105-3-4=98 L6 e-6  | 27+4-3=28 L1 e4   | 27+3+2=32 L2 e-8
//   108-4+0=104 L6 e0  | 232-3+0=229 L14 e-3 | 162+2-2=162 L10 e-6 | 163-4-3=156 L9 e4
// Cb and Cr go the same way in bins of 64; each two-bit code is its bin XOR 2.
TEST(DiffusionExact, TwoNeighbourCodes) {
    EXPECT_EQ(run(torvo::dither_fs2),
              (std::vector<uint8_t>{0x19, 0x88, 0x8d, 0xed, 0x98, 0x69, 0x1d, 0x29, 0x6a, 0xea, 0xa5, 0x94}));
}

// Luma in sixteenths: v = sample + ((7 e(left) + accumulated from above) >> 4); e spreads
// 7 right, 3 below left, 5 below, 1 below right; column 0 takes its accumulation too.
//   17+(0+0)>>4=17 L1 e-7 | 133+(-49+0)>>4=129 L8 e-7 | 147+(-49+0)>>4=143 L8 e7 | 234+(49+0)>>4=237 L14 e5
//     accumulated for row 1, columns 0-3: 5*-7+3*-7=-56, -7+5*-7+3*7=-21, -7+5*7+3*5=43, 7+5*5=32
//   147+(0-56)>>4=143 L8 e7 | 105+(49-21)>>4=106 L6 e2 | 27+(14+43)>>4=30 L1 e6 | 27+(42+32)>>4=31 L1 e7
//     accumulated for row 2: 5*7+3*2=41, 7+5*2+3*6=35, 2+5*6+3*7=53, 6+5*7=41
//   108+(0+41)>>4=110 L6 e6 | 232+(42+35)>>4=236 L14 e4 | 162+(28+53)>>4=167 L10 e-1 | 163+(-7+41)>>4=165 L10 e-3
TEST(DiffusionExact, FloydSteinbergCodes) {
    EXPECT_EQ(run(torvo::dither_fs4),
              (std::vector<uint8_t>{0x19, 0x88, 0x8d, 0xed, 0x88, 0x69, 0x19, 0x1d, 0x6a, 0xea, 0xa4, 0xa5}));
}

}  // namespace
