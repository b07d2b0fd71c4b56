#include <gtest/gtest.h>
#include "harness.h"
#include "mpeg/output/output.h"
#include "mpeg/output/palette.h"
#include "mpeg/adapter/adapter.h"
#include "mpeg/player/console.h"
#include "pc/video/video.h"
#include "pc/virtual_pc.h"

namespace {

using torvo_test::OutputHarness;

// Frame stores and row buffers of a 32x40 picture (coded 32x48) whose samples tell
// where they came from: old_ref luma = its row number, row buffer luma = 200 + line.
struct Pictures {
    explicit Pictures(torvo::Context& c) {
        auto& p = c.stream.stream_params;
        p.horizontal_size = 32;
        p.vertical_size = 40;
        auto& d = c.decoder;
        d.coded_width = 32;
        d.coded_height = 48;
        for (int r = 0; r < 48; ++r)
            for (int x = 0; x < 32; ++x) y[size_t(r * 32 + x)] = uint8_t(r);
        for (int r = 0; r < 16; ++r)
            for (int x = 0; x < 32; ++x) row_y[size_t(r * 32 + x)] = uint8_t(200 + r);
        d.old_ref = {y.data(), cb.data(), cr.data()};
        d.row_buf_y = row_y.data();
        d.row_buf_cb = row_c.data();
        d.row_buf_cr = row_c.data();
    }
    std::vector<uint8_t> y = std::vector<uint8_t>(32 * 48), cb = std::vector<uint8_t>(16 * 24, 128),
                         cr = std::vector<uint8_t>(16 * 24, 128);
    std::vector<uint8_t> row_y = std::vector<uint8_t>(16 * 32), row_c = std::vector<uint8_t>(16 * 32, 128);
};

// Grayscale output shows the luma samples, so the bytes name the rows that were read.
TEST(OutputRows, BPicturesComeFromTheRowBuffersOthersFromOldRef) {
    struct Case { int pict_type; int row_y, nlines; int first_value; };
    const Case cases[] = {
        {1, 0, 16, 0}, {2, 16, 16, 16}, {4, 32, 8, 32},
        {3, 0, 16, 200}, {3, 32, 8, 200},
    };
    for (const auto& k : cases) {
        OutputHarness h;
        Pictures pics(h.c);
        h.c.settings.dither = torvo::Dither::gray;
        h.c.stream.stream_params.pict_type = int16_t(k.pict_type);
        torvo::output_rows(h.c, k.row_y, k.nlines);
        auto b = h.bytes();
        ASSERT_EQ(b.size(), size_t(32 * k.nlines)) << k.pict_type;
        for (int j = 0; j < k.nlines; ++j) EXPECT_EQ(b[size_t(j * 32)], k.first_value + j) << k.pict_type << " line " << j;
    }
}

// Chroma line (row_y + j) / 2 of old_ref: a Cr step at chroma line 12 appears at picture
// row 24 in true colour.
TEST(OutputRows, ChromaRowsOfOldRefFollowTheLumaRows) {
    OutputHarness h;
    Pictures pics(h.c);
    for (size_t i = 12 * 16; i < pics.cr.size(); ++i) pics.cr[i] = 255;
    h.c.settings.dither = torvo::Dither::truecolor;
    h.c.stream.stream_params.pict_type = 1;
    torvo::output_rows(h.c, 16, 16);
    auto b = h.bytes();
    for (int j = 0; j < 16; ++j) {
        int red = b[size_t(j * 96 + 2)];
        EXPECT_EQ(red > 200, 16 + j >= 24) << "row " << 16 + j;
    }
}

// A later sequence header announcing a larger picture than the stores hold (coded
// 32x48 here): lines are cut to the stored width, rows below the stores are not read.
TEST(OutputRows, LargerPictureThanTheStoresReadsNoFurther) {
    struct Case { int pict_type, row_y, nlines; size_t bytes; };
    const Case cases[] = {{1, 32, 16, 32 * 16}, {1, 48, 16, 0}, {1, 40, 16, 32 * 8}, {3, 64, 16, 32 * 16}};
    for (const auto& k : cases) {
        OutputHarness h;
        Pictures pics(h.c);
        h.c.stream.stream_params.horizontal_size = 64;
        h.c.stream.stream_params.vertical_size = 96;
        h.c.stream.stream_params.pict_type = int16_t(k.pict_type);
        h.c.settings.dither = torvo::Dither::gray;
        torvo::output_rows(h.c, k.row_y, k.nlines);
        EXPECT_EQ(h.bytes().size(), k.bytes) << k.pict_type << " " << k.row_y;
    }
}

TEST(InitOutput, HeaderAndPaletteOfTheRawFile) {
    using torvo::Dither, torvo::Palette;
    struct Case { Dither dither; Palette palette; size_t size; };
    const Case cases[] = {
        {Dither::ordered, Palette::restricted_range, 800}, {Dither::ordered, Palette::full_range, 800},
        {Dither::fs2, Palette::restricted_range, 800}, {Dither::gray, Palette::restricted_range, 800},
        {Dither::truecolor, Palette::restricted_range, 32},
    };
    for (const auto& k : cases) {
        OutputHarness h;
        Pictures pics(h.c);
        h.c.settings.dither = k.dither;
        h.c.settings.restricted_range = k.palette;
        torvo::init_output(h.c);
        auto b = h.bytes();
        ASSERT_EQ(b.size(), k.size) << int(k.dither);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 6), "mhwanh");
        EXPECT_EQ(b[12], k.dither == Dither::truecolor ? 0 : 1);
        if (k.dither == Dither::truecolor) continue;
        auto want = torvo::build_palette(k.dither == Dither::gray, k.palette == Palette::restricted_range);
        EXPECT_TRUE(std::equal(want.begin(), want.end(), b.begin() + 32)) << int(k.dither);
        for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(h.c.output.dac_table[i], want[i] >> 2);
    }
}

// On screen the DAC gets the palette as 6-bit values (the gray ramp with -d3); in true
// colour it is left as the mode set left it.
TEST(InitOutput, DacLoadedUnlessTrueColour) {
    using torvo::Dither;
    for (Dither dither : {Dither::ordered, Dither::gray, Dither::truecolor}) {
        OutputHarness h;
        Pictures pics(h.c);
        h.c.settings.adapter = torvo::Adapter::vga;
        h.c.settings.dither = dither;
        h.c.settings.true_colour = dither == Dither::truecolor;
        torvo::init_output(h.c);
        const auto& dac = h.machine.video().dac();
        if (dither == Dither::truecolor) {
            pc::VirtualPc fresh(OutputHarness::config());
            torvo::Context f(fresh);
            f.settings.adapter = torvo::Adapter::vga;
            f.settings.true_colour = 1;
            torvo::set_graphics_mode(f, 32, 40);
            EXPECT_EQ(dac, fresh.video().dac());
            continue;
        }
        auto want = torvo::build_palette(dither == Dither::gray, true);
        for (int i = 0; i < 768; ++i) ASSERT_EQ(dac[size_t(i)], want[size_t(i)] >> 2) << int(dither) << " " << i;
    }
}

TEST(InitOutput, ScreenOnlyWritesNoFile) {
    OutputHarness h;
    Pictures pics(h.c);
    h.c.settings.screen_only = 1;
    torvo::init_output(h.c);
    torvo::output_rows(h.c, 0, 16);
    EXPECT_TRUE(h.bytes().empty());
}

TEST(InitOutput, PictureOfNoPixelsStopsBeforeTheFileOrScreen) {
    OutputHarness h;
    Pictures pics(h.c);
    h.c.stream.stream_params.vertical_size = 0;
    h.c.settings.adapter = torvo::Adapter::vga;
    EXPECT_THROW(torvo::init_output(h.c), torvo::FatalError);
    EXPECT_TRUE(h.bytes().empty());
    EXPECT_FALSE(h.c.settings.display_active);
}

// 3 pictures of 352x240: 800 + 3 x 84480 bytes, with -d4 32 + 3 x 253440; a picture cut
// short is padded to the frame.
TEST(RawFile, SizesOfThreePictures) {
    for (bool true_colour : {false, true}) {
        OutputHarness h;
        auto& p = h.c.stream.stream_params;
        p.horizontal_size = 352;
        p.vertical_size = 240;
        p.pict_type = 1;
        std::vector<uint8_t> y(352 * 240, 90), c(176 * 120, 128);
        h.c.decoder.coded_width = 352;
        h.c.decoder.coded_height = 240;
        h.c.decoder.old_ref = {y.data(), c.data(), c.data()};
        h.c.settings.dither = true_colour ? torvo::Dither::truecolor : torvo::Dither::ordered;
        torvo::init_output(h.c);
        torvo::pad_frame(h.c);  // after the first picture: nothing output yet
        for (int picture = 0; picture < 3; ++picture) {
            int rows = picture == 1 ? 5 : 15;  // the second stops after 5 macroblock rows
            for (int r = 0; r < rows; ++r) torvo::output_rows(h.c, 16 * r, 16);
            torvo::pad_frame(h.c);
        }
        torvo::close_output(h.c);
        auto b = h.bytes();
        size_t frame = true_colour ? 253440 : 84480, header = true_colour ? 32 : 800;
        ASSERT_EQ(b.size(), true_colour ? 760352u : 254240u);
        EXPECT_NE(b[header + frame + 80 * (true_colour ? 1056 : 352) - 1], 0x40);  // picture
        EXPECT_EQ(b[header + frame + 80 * (true_colour ? 1056 : 352)], 0x40);      // padding
        EXPECT_EQ(b[header + 2 * frame - 1], 0x40);
    }
}

}  // namespace
