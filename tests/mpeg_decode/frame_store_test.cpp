/*
 * Checks the plane geometry and pixel clip table that init_frame_stores sets up, and how put_block
 * depends on both. Each test builds its own Context on a headless machine and writes the picture
 * size into the stream parameters before calling init_frame_stores, since the dimensions and plane
 * pointers are derived from that size.
 */
#include <gtest/gtest.h>
#include "mpeg/decode/decode.h"
#include "mpeg/decode/reconstruct.h"
#include "pc/virtual_pc.h"
#include "tests/mpeg_decode/decode_support.h"

namespace {

TEST(FrameStores, GeometryFromThePictureSize) {
    struct Case {
        int width, height, mb_width, mb_height, coded_width, coded_height;
    };
    // Sizes round up to whole 16-sample macroblocks: 360 needs 23, so coded_width is 368, and 250
    // needs 16, so coded_height is 256.
    const Case cases[] = {
        {352, 240, 22, 15, 352, 240},
        {360, 250, 23, 16, 368, 256},
        {1, 1, 1, 1, 16, 16},
        {720, 576, 45, 36, 720, 576},
    };
    for (const Case& k : cases) {
        pc::VirtualPc m(decode_test::headless());
        torvo::Context c(m);
        c.stream.stream_params.horizontal_size = int16_t(k.width);
        c.stream.stream_params.vertical_size = int16_t(k.height);
        torvo::init_frame_stores(c);
        const auto& d = c.decoder;
        EXPECT_EQ(d.mb_width, k.mb_width);
        EXPECT_EQ(d.mb_height, k.mb_height);
        EXPECT_EQ(d.coded_width, k.coded_width);
        EXPECT_EQ(d.coded_height, k.coded_height);
        // Planes and row buffers lie one after the other without overlapping.
        const size_t luma = size_t(k.coded_width) * size_t(k.coded_height);
        EXPECT_EQ(d.new_ref.cb - d.new_ref.y, long(luma));
        EXPECT_EQ(d.new_ref.cr - d.new_ref.cb, long(luma / 4));
        EXPECT_NE(d.old_ref.y, d.new_ref.y);
        // The luma row buffer holds one macroblock row, 16 lines of coded_width.
        EXPECT_EQ(d.row_buf_cb - d.row_buf_y, long(16 * k.coded_width));
        EXPECT_EQ(d.first_picture, 1);
    }
}

TEST(FrameStores, PixelClipAndPutBlockClamp) {
    pc::VirtualPc m(decode_test::headless());
    torvo::Context c(m);
    c.stream.stream_params.horizontal_size = 32;
    c.stream.stream_params.vertical_size = 16;
    torvo::init_frame_stores(c);
    const auto& d = c.decoder;
    // Valid indices run from -384 to 639, the block range -512..511 shifted by 128.
    EXPECT_EQ(d.pixel_clip[-384], 0);
    EXPECT_EQ(d.pixel_clip[-1], 0);
    EXPECT_EQ(d.pixel_clip[0], 0);
    EXPECT_EQ(d.pixel_clip[200], 200);
    EXPECT_EQ(d.pixel_clip[255], 255);
    EXPECT_EQ(d.pixel_clip[639], 255);
    // Block values -128 + the sample; beyond the table's -512..511 they clamp as it does.
    int16_t block[64];
    const int16_t values[8] = {-30000, -513, -129, -128, 0, 127, 600, 32767};
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k) block[8 * r + k] = values[k];
    // Value -129 becomes index -1 and gives 0; 600 is first limited to 511, index 639, and gives
    // 255.
    torvo::put_block(d, block, d.row_buf_y + 8, 1);
    const uint8_t expected[8] = {0, 0, 0, 0, 128, 255, 255, 255};
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k) EXPECT_EQ(d.row_buf_y[32 * r + 8 + k], expected[k]) << r << "," << k;
    // Chroma rows are half as far apart.
    torvo::put_block(d, block, d.row_buf_cb, 2);
    // Column 4 holds value 0, hence 128; the last row starts at 16 * 7 because the chroma pitch is
    // half of 32.
    EXPECT_EQ(d.row_buf_cb[16 * 7 + 4], 128);
}

}  // namespace
