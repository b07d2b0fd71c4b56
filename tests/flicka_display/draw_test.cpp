/*
 * Encodes known pictures, draws them with the matching decoder and compares the screen with the
 * source pixels. The Decoders tests run each format over a list of picture sizes in both screen
 * modes; for RLE8 and Video 1 a second frame, coded against the first, is drawn over it. The tests
 * after them look at single rows: which ones are dropped at 320x200, and where uncompressed rows
 * land when the data is short or stored top-down. Many pictures hold their row number as the pixel
 * value, so a screen pixel tells which row it came from.
 */
#include <gtest/gtest.h>
#include "tests/flicka_display/screen_probe.h"

using avi_encoders::Picture;
using flicka_test::kBackground;
using flicka_test::random_picture;
using flicka_test::ScreenProbe;

namespace {

// The flag selects 640x480 when true and 320x200 when false.
struct Case {
    bool vesa;
    uint16_t width, height;
};

// Gives names such as M2_164x300, made of letters, digits and underscores because the test
// framework accepts no other characters.
std::string name_of(const testing::TestParamInfo<Case>& info) {
    return std::string(info.param.vesa ? "M2_" : "M1_") + std::to_string(info.param.width) + "x" +
           std::to_string(info.param.height);
}

// A picture that Video 1 codes exactly: per block one colour, two colours, or a pair
// of colours for each 2x2 quarter.
Picture video1_picture(int w, int h, uint32_t seed) {
    // A fixed seed gives the same picture in every run. Blocks are filled whole, so width and
    // height must be multiples of 4, as all the sizes listed below are.
    std::mt19937 rng(seed);
    Picture p{w, h, std::vector<uint8_t>(size_t(w) * h)};
    for (int by = 0; by < h; by += 4)
        for (int bx = 0; bx < w; bx += 4) {
            int kind = rng() % 3;
            uint8_t c[8];
            for (auto& v : c) v = uint8_t(rng() % 250);
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) {
                    bool bit = rng() & 1;
                    // First colour of the pair for this quarter: 0 and 2 for the lower two, 4 and
                    // 6 for the upper two. Pixel i = 3, j = 0 uses colours 4 and 5.
                    int q = (i < 2 ? 0 : 4) + (j < 2 ? 0 : 2);
                    uint8_t v = kind == 0 ? c[0] : kind == 1 ? c[bit] : c[q + bit];
                    p.pixels[size_t(by + i) * w + bx + j] = v;
                }
        }
    return p;
}

// The border around the picture keeps the background.
void expect_frame_untouched(ScreenProbe& probe, bool video1) {
    // Finds the highest screen row the picture reaches. Negative entries are not screen rows and
    // are passed over.
    auto rows = probe.screen_rows(video1);
    int top = probe.bottom();
    for (int r : rows)
        if (r >= 0) top = std::min(top, r);
    for (int row : {top, probe.bottom()}) {
        // A picture as wide or as tall as the screen has no margin on that side, so each check is
        // made only where a neighbouring pixel exists.
        if (probe.left() > 0) {
            EXPECT_EQ(probe.at(row, probe.left() - 1), kBackground) << "row " << row;
        }
        if (probe.left() + probe.width < probe.display.screen_pitch) {
            EXPECT_EQ(probe.at(row, probe.left() + probe.width), kBackground) << "row " << row;
        }
    }
    if (top > 0) {
        EXPECT_EQ(probe.at(top - 1, probe.left()), kBackground);
    }
    if (probe.bottom() + 1 < (probe.vesa() ? 480 : 200)) {
        EXPECT_EQ(probe.at(probe.bottom() + 1, probe.left()), kBackground);
    }
}

// Draws a whole frame, then the second coded against the first; both must show exactly.
template <class Encode>
void draw_two_frames(ScreenProbe& probe, decltype(&flicka::draw_rle8) decoder, Encode encode, bool video1,
                     const Picture& first, const Picture& second) {
    // A null earlier picture asks the encoder for a complete frame.
    probe.draw(decoder, encode(first, nullptr));
    EXPECT_EQ(probe.shown(video1, first).pixels, first.pixels);
    // The screen is not cleared in between: pixels that the second frame skips must still be there
    // from the first. A decoder that wrote over skipped parts would fail here.
    probe.draw(decoder, encode(second, &first));
    EXPECT_EQ(probe.shown(video1, second).pixels, second.pixels);
    expect_frame_untouched(probe, video1);
}

class Decoders : public testing::TestWithParam<Case> {};

TEST_P(Decoders, DibRowsLandAtTheirScreenRows) {
    Case c = GetParam();
    ScreenProbe probe(c.vesa, c.width, c.height);
    Picture picture = random_picture(c.width, c.height, 1);
    probe.draw(flicka::draw_dib, avi_encoders::encode_dib(picture));
    EXPECT_EQ(probe.shown(false, picture).pixels, picture.pixels);
    expect_frame_untouched(probe, false);
}

TEST_P(Decoders, Rle8FrameAndDeltaFrameRoundTrip) {
    Case c = GetParam();
    ScreenProbe probe(c.vesa, c.width, c.height);
    Picture first = random_picture(c.width, c.height, 2);

    // The second frame changes scattered pixels, a band of rows and leaves whole rows
    // alone (deltas with dy of 1, 2 and more, and within rows).
    Picture second = first;
    std::mt19937 rng(3);
    for (int r = 0; r < c.height; ++r) {
        // Rows 0, 3, 5 and 6 of each seven can change, so the steps from one changed row to the
        // next are 3, 2, 1 and 1, which exercises the different row deltas.
        if (r % 7 == 1 || r % 7 == 2 || r % 7 == 4) continue;
        // Up to three pixels per row; two picks may hit the same column, or a pixel may get the
        // value it already had.
        for (int k = 0; k < 3; ++k) second.pixels[size_t(r) * c.width + rng() % c.width] = uint8_t(rng());
    }
    draw_two_frames(probe, flicka::draw_rle8, [](const Picture& p, const Picture* before) {
        return avi_encoders::encode_rle8(p, before);
    }, false, first, second);
}

TEST_P(Decoders, Video1FrameAndSkipFrameRoundTrip) {
    Case c = GetParam();
    ScreenProbe probe(c.vesa, c.width, c.height);
    Picture first = video1_picture(c.width, c.height, 4);

    Picture second = video1_picture(c.width, c.height, 5);
    // Two blocks in three go back to the first picture, judged by block row plus block column. In
    // the lowest block row, blocks 0 and 3 change while 1 and 2 are skipped. Whole blocks are put
    // back, so each one can still be coded exactly.
    for (size_t i = 0; i < second.pixels.size(); ++i)
        if ((i / c.width / 4 + i % c.width / 4) % 3) second.pixels[i] = first.pixels[i];
    draw_two_frames(probe, flicka::draw_video1, [](const Picture& p, const Picture* before) {
        return avi_encoders::encode_video1(p, before);
    }, true, first, second);
}

// The sizes include a picture taller than the 320x200 screen, full-width and full-screen pictures
// that leave no margin, and 164x300, whose rows cross a video window boundary.
INSTANTIATE_TEST_SUITE_P(Sizes, Decoders,
                         testing::Values(Case{false, 320, 240}, Case{false, 100, 100}, Case{false, 164, 200},
                                         Case{true, 100, 100}, Case{true, 164, 300}, Case{true, 320, 240},
                                         Case{true, 640, 480}),
                         name_of);

TEST(DropRows, PictureOf320x240ShowsTwoHundredRows) {
    // Forty of the 240 rows are dropped: 2, 8 and so on up to 236. The 200 that remain fill the
    // screen exactly, although the shown height is computed as 201.
    ScreenProbe probe(false, 320, 240);
    EXPECT_EQ(probe.display.drop_phase, 4);
    EXPECT_EQ(probe.display.shown_height, 201);
    EXPECT_EQ(probe.bottom(), 199);
    Picture picture{320, 240, std::vector<uint8_t>(320 * 240)};
    // Row numbers up to 239 fit in a byte, so each row has its own value.
    for (int r = 0; r < 240; ++r) std::fill_n(picture.pixels.begin() + r * 320, 320, uint8_t(r));
    probe.draw(flicka::draw_dib, avi_encoders::encode_dib(picture));
    EXPECT_EQ(probe.at(199, 0), 0);
    EXPECT_EQ(probe.at(198, 0), 1);
    EXPECT_EQ(probe.at(197, 0), 3);  // row 2 dropped
    EXPECT_EQ(probe.at(0, 0), 239);  // the top row reaches screen row 0
    // No dropped row's number may appear on any screen row, not just at the few places checked
    // above.
    for (int row = 0; row < 200; ++row)
        for (int dropped = 2; dropped < 240; dropped += 6) ASSERT_NE(probe.at(row, 5), dropped) << row;
}

TEST(DropRows, Video1DropsWithThePhaseOneRowLater) {
    // With the same phase the uncompressed decoder drops rows 2 and 8. Two of the 12 rows go,
    // leaving 10.
    ScreenProbe probe(false, 8, 12);  // phase 4: Video 1 drops rows 1 and 7
    Picture picture{8, 12, std::vector<uint8_t>(96)};
    for (int r = 0; r < 12; ++r) std::fill_n(picture.pixels.begin() + r * 8, 8, uint8_t(r));
    probe.draw(flicka::draw_video1, avi_encoders::encode_video1(picture));
    int b = probe.bottom(), l = probe.left();
    std::vector<int> expected = {0, 2, 3, 4, 5, 6, 8, 9, 10, 11};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(probe.at(b - int(i), l), expected[i]) << i;
    // The row above the tenth one shown must be untouched: dropped rows close up and leave no gap
    // or extra row.
    EXPECT_EQ(probe.at(b - 10, l), kBackground);
}

TEST(DibInput, TopDownRowsShowUpsideDownAndRowsPastTheDataStay) {
    ScreenProbe probe(true, 8, 4);
    // 21 bytes for a picture of 32: two full rows of 8 and the first 5 pixels of a third.
    std::vector<uint8_t> rows = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3};
    probe.draw(flicka::draw_dib, rows);
    int b = probe.bottom(), l = probe.left();
    EXPECT_EQ(probe.at(b, l), 1);
    EXPECT_EQ(probe.at(b - 1, l + 7), 2);
    EXPECT_EQ(probe.at(b - 2, l + 4), 3);  // partly present third row
    EXPECT_EQ(probe.at(b - 2, l + 5), kBackground);
    EXPECT_EQ(probe.at(b - 3, l), kBackground);
}

}  // namespace

// The 27 bytes make three full rows and 3 pixels of the fourth, so the short row tests the end of
// the data in both directions: it is the top row of a bottom-up picture and the bottom row of a
// top-down one.
TEST(DibInput, TopDownFilesShowTheRightWayUpInBothModes) {
    // Three stored rows and part of a fourth: stored row k is screen row k from the
    // top in a top-down file, from the bottom otherwise; missing bytes leave the screen.
    std::vector<uint8_t> rows = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2,
                                 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4};
    for (bool vesa : {false, true}) {
        for (bool top_down : {false, true}) {
            SCOPED_TRACE(std::string(vesa ? "640x480" : "320x200") + (top_down ? ", top-down" : ", bottom-up"));
            ScreenProbe probe(vesa, 8, 4);
            probe.draw(flicka::draw_dib, rows, top_down);
            int b = probe.bottom(), l = probe.left();
            // In a 4-row picture b - 3 is the top row. So small a picture loses no row at 320x200,
            // which is why the same sums serve both modes.
            auto row = [&](int k) { return top_down ? b - 3 + k : b - k; };  // stored row k
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(probe.at(row(k), l), k + 1) << k;
                EXPECT_EQ(probe.at(row(k), l + 7), k + 1) << k;
            }
            // The last byte present is column 2 of the fourth row; column 3 is the first without
            // data and must show the background.
            EXPECT_EQ(probe.at(row(3), l + 2), 4);
            EXPECT_EQ(probe.at(row(3), l + 3), kBackground);
        }
    }
}
