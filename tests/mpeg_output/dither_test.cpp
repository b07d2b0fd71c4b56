#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include "harness.h"

namespace {

using torvo_test::FlatRows;
using torvo_test::OutputHarness;

using Method = void (*)(torvo::Context&, const torvo::RowSource&, int, int);

// Output bytes of `count` rows of a flat picture through one method.
std::vector<uint8_t> run(Method method, int width, int luma, int cb, int cr, int count = 16, int restricted = 1) {
    OutputHarness h;
    h.c.settings.restricted_range = torvo::Palette(restricted);
    FlatRows rows(width, luma, cb, cr);
    method(h.c, rows.src, 0, count);
    return h.bytes();
}

constexpr int kMatrix[4][4] = {{7, -1, 5, -3}, {-5, 3, -7, 1}, {4, -4, 6, -2}, {-8, 0, -6, 2}};

TEST(OrderedDither, FlatGreyFollowsTheMatrix) {
    auto b = run(torvo::dither_ordered, 16, 128, 128, 128, 8, 0);
    ASSERT_EQ(b.size(), 16u * 8u);
    for (int r = 0; r < 8; ++r) {
        for (int x = 0; x < 16; ++x) {
            int d = kMatrix[r % 4][x % 4];
            uint8_t v = b[size_t(r * 16 + x)];
            EXPECT_EQ(v & 0xF0, d <= 0 ? 0x80 : 0x70) << r << "," << x;
            // Full range: code 3 (-32) where the chroma threshold (4d + 2) pushes down,
            // else code 0 (+32).
            int code = d >= 0 ? 3 : 0;
            EXPECT_EQ((v >> 2) & 3, code) << r << "," << x;
            EXPECT_EQ(v & 3, code) << r << "," << x;
        }
    }
}

TEST(OrderedDither, ExtremesGiveConstantLevels) {
    struct Case { int luma, chroma, restricted; int level, code; };
    const Case cases[] = {
        {0, 0, 0, 0, 2}, {255, 255, 0, 15, 1},
        {0, 0, 1, 0, 2}, {255, 255, 1, 15, 1},
    };
    for (const auto& k : cases) {
        auto b = run(torvo::dither_ordered, 16, k.luma, k.chroma, k.chroma, 4, k.restricted);
        for (uint8_t v : b) {
            ASSERT_EQ(v >> 4, k.level) << k.luma;
            ASSERT_EQ((v >> 2) & 3, k.code) << k.chroma;
            ASSERT_EQ(v & 3, k.code) << k.chroma;
        }
    }
}

// Every sample value at every dither phase, on lines whose width is no multiple of the
// sixteen pixels the vector path takes at once: each pixel is the luma level of the
// sample moved by d and the two chroma codes of its samples moved by the chroma offset
// towards 128 (doubled about 128 for the restricted palette), each clamped to 0..255.
TEST(OrderedDither, EveryValueAtEveryPhaseFollowsTheRule) {
    auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
    auto code = [&](int v, int dc, bool restricted) {
        int i = clamp(v >= 128 ? v - dc : v + dc);
        if (restricted) i = clamp(2 * i - 128);
        return ((i & 0xC0) ^ 0x80) >> 6;
    };
    const int width = 37, rows = 8;
    for (int restricted : {0, 1}) {
        for (int shift = 0; shift < 256; shift += 37) {
            std::vector<uint8_t> y(size_t(width) * rows), u(size_t(width) * rows), v(size_t(width) * rows);
            for (size_t k = 0; k < y.size(); ++k) {
                y[k] = uint8_t(k * 7 + size_t(shift));
                u[k] = uint8_t(k * 13 + size_t(shift) * 3);
                v[k] = uint8_t(255 - k * 5 - size_t(shift));
            }
            torvo::RowSource src;
            src.y = y.data(), src.cb = u.data(), src.cr = v.data();
            src.y_stride = width, src.c_stride = width, src.width = width;
            OutputHarness h;
            h.c.settings.restricted_range = torvo::Palette(restricted);
            torvo::dither_ordered(h.c, src, 0, rows);
            auto b = h.bytes();
            ASSERT_EQ(b.size(), size_t(width) * rows);
            for (int r = 0; r < rows; ++r)
                for (int x = 0; x < width; ++x) {
                    int d = kMatrix[r % 4][x % 4], dc = restricted ? 2 * d + 1 : 4 * d + 2;
                    int cb = u[size_t((r / 2) * width + x / 2)], cr = v[size_t((r / 2) * width + x / 2)];
                    int want = (clamp(y[size_t(r * width + x)] - d) & 0xF0) | code(cb, dc, restricted) << 2 |
                               code(cr, dc, restricted);
                    ASSERT_EQ(b[size_t(r * width + x)], want)
                        << "restricted " << restricted << " shift " << shift << " at " << r << "," << x;
                }
        }
    }
}

// Over one 4x4 cell the chroma codes average to the picture's deviation (+40) with
// either palette: the restricted one quantises the doubled deviation with half levels.
TEST(OrderedDither, ChromaAveragesToTheDeviationWithBothPalettes) {
    const int full[4] = {32, 96, -96, -32};
    for (int restricted : {0, 1}) {
        auto b = run(torvo::dither_ordered, 16, 128, 168, 168, 4, restricted);
        double sum_cb = 0, sum_cr = 0;
        for (uint8_t v : b) {
            sum_cb += full[(v >> 2) & 3] / (restricted ? 2.0 : 1.0);
            sum_cr += full[v & 3] / (restricted ? 2.0 : 1.0);
        }
        EXPECT_DOUBLE_EQ(sum_cb / double(b.size()), 40.0) << "restricted " << restricted;
        EXPECT_DOUBLE_EQ(sum_cr / double(b.size()), 40.0) << "restricted " << restricted;
    }
}

TEST(Fs2Dither, FlatGreyStartsWithLevelEightThenSeven) {
    auto b = run(torvo::dither_fs2, 32, 128, 128, 128);
    EXPECT_EQ(b[0] >> 4, 8);
    EXPECT_EQ(b[1] >> 4, 7);
    // Neutral chroma: only the codes for +32/+16 (0) and -32/-16 (3) appear.
    double sum = 0;
    for (uint8_t v : b) {
        sum += 16 * (v >> 4) + 8;
        ASSERT_TRUE(((v >> 2) & 3) == 0 || ((v >> 2) & 3) == 3);
        ASSERT_TRUE((v & 3) == 0 || (v & 3) == 3);
    }
    EXPECT_NEAR(sum / double(b.size()), 128.0, 1.0);
}

TEST(ErrorDiffusion, ExtremesKeepOneLevel) {
    for (Method m : {Method(torvo::dither_fs2), Method(torvo::dither_fs4)}) {
        for (auto [luma, level] : {std::pair{0, 0}, std::pair{255, 15}}) {
            auto b = run(m, 32, luma, 128, 128);
            for (uint8_t v : b) ASSERT_EQ(v >> 4, level);
        }
    }
}

// The error buffers outlive a picture: the second picture starts from the first one's
// leftovers, so two pictures in a row need not dither alike.
TEST(ErrorDiffusion, ErrorsCarryFromPictureToPicture) {
    for (Method m : {Method(torvo::dither_fs2), Method(torvo::dither_fs4)}) {
        OutputHarness h;
        FlatRows rows(32, 100, 140, 110);
        m(h.c, rows.src, 0, 15);
        size_t first = h.bytes().size();
        m(h.c, rows.src, 0, 15);
        auto b = h.bytes();
        std::vector<uint8_t> a(b.begin(), b.begin() + long(first)), second(b.begin() + long(first), b.end());
        EXPECT_NE(a, second);
    }
}

// Column 0 takes the error its row above left for it, so a flat grey column 0 mixes
// levels 7 and 8 instead of repeating one level, and averages to the grey.
TEST(Fs4Dither, FirstColumnTakesItsErrorFromAbove) {
    OutputHarness h;
    FlatRows rows(32, 128, 128, 128);
    for (int i = 0; i < 8; ++i) torvo::dither_fs4(h.c, rows.src, 16 * i, 16);
    auto b = h.bytes();
    int rows_out = int(b.size() / 32);
    double column0 = 0, all = 0;
    bool both = false;
    for (int r = 0; r < rows_out; ++r) {
        int level = b[size_t(r * 32)] >> 4;
        column0 += 16 * level + 8;
        both |= level != (b[0] >> 4);
    }
    for (uint8_t v : b) all += 16 * (v >> 4) + 8;
    EXPECT_TRUE(both);
    EXPECT_NEAR(column0 / rows_out, 128.0, 2.0);
    EXPECT_NEAR(all / double(b.size()), 128.0, 1.0);
    // Nothing builds up unread at the left edge.
    for (int16_t e : h.c.output.fs4_err_y) EXPECT_LT(std::abs(e), 16 * 16);
}

TEST(GrayOutput, EmitsTheLumaPlane) {
    OutputHarness h;
    FlatRows rows(20, 0, 128, 128);
    for (size_t i = 0; i < rows.y.size(); ++i) rows.y[i] = uint8_t(i * 13);
    torvo::dither_gray(h.c, rows.src, 0, 16);
    EXPECT_EQ(h.bytes(), rows.y);
}

TEST(TrueColour, ExamplePixels) {
    struct Case { int y, cb, cr; uint8_t b, g, r; };
    const Case cases[] = {
        {128, 128, 128, 0x80, 0x80, 0x80},
        {81, 90, 240, 0x0E, 0x0E, 0xEE},
        {255, 128, 255, 0xFF, 0xA5, 0xFF},  // red clipped
        {0, 0, 128, 0x00, 0x2C, 0x00},      // blue clipped
    };
    for (const auto& k : cases) {
        auto b = run(torvo::dither_truecolor, 4, k.y, k.cb, k.cr, 1);
        ASSERT_EQ(b.size(), 12u);
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(b[size_t(3 * x)], k.b) << k.y << " " << k.cb << " " << k.cr;
            EXPECT_EQ(b[size_t(3 * x + 1)], k.g) << k.y << " " << k.cb << " " << k.cr;
            EXPECT_EQ(b[size_t(3 * x + 2)], k.r) << k.y << " " << k.cb << " " << k.cr;
        }
    }
}

// Every pixel of lines of every width up to 100 (the vector paths take 16 and 32 pixels
// at a time and the line's end apart) follows the formula, and nothing is written past
// the line.
TEST(TrueColour, EveryPixelOfEveryWidthFollowsTheFormula) {
    OutputHarness h;
    auto clip = [](int v) { return uint8_t(std::clamp(v, 0, 255)); };
    for (int width = 1; width <= 100; ++width) {
        FlatRows rows(width + 1, 0, 0, 0);
        for (size_t i = 0; i < rows.y.size(); ++i) rows.y[i] = uint8_t(i * 37 + width);
        for (size_t i = 0; i < rows.u.size(); ++i) rows.u[i] = uint8_t(i * 91 + 3), rows.v[i] = uint8_t(i * 53 + 200);
        rows.src.width = width;
        std::vector<uint8_t> out(size_t(3 * width) + 16, 0xAA);
        torvo::truecolor_line(h.c, rows.src, 0, 0, out.data());
        for (int x = 0; x < width; ++x) {
            const int y = rows.y[size_t(x)], cb = rows.u[size_t(x / 2)] - 128, cr = rows.v[size_t(x / 2)] - 128;
            const int16_t r = int16_t((179 * cr + 64) >> 7), g = int16_t((44 * cb + 91 * cr + 64) >> 7),
                          b = int16_t((227 * cb + 64) >> 7);
            ASSERT_EQ(out[size_t(3 * x)], clip(y + b)) << width << " at " << x;
            ASSERT_EQ(out[size_t(3 * x + 1)], clip(y - g)) << width << " at " << x;
            ASSERT_EQ(out[size_t(3 * x + 2)], clip(y + r)) << width << " at " << x;
        }
        for (size_t i = size_t(3 * width); i < out.size(); ++i) ASSERT_EQ(out[i], 0xAA) << width << " wrote past the line";
    }
}

// Chroma samples serve two columns and two lines: 2x2 blocks, no interpolation.
TEST(TrueColour, ChromaSampleServesATwoByTwoBlock) {
    OutputHarness h;
    FlatRows rows(4, 128, 128, 128);
    rows.v[1] = 255;  // Cr sample 1 of chroma line 0: pixels 2 and 3 of lines 0 and 1
    torvo::dither_truecolor(h.c, rows.src, 0, 3);
    auto b = h.bytes();
    for (int line = 0; line < 3; ++line)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(b[size_t(line * 12 + 3 * x + 2)], line < 2 && x >= 2 ? 0xFF : 0x80) << line << "," << x;
}

}  // namespace
