// The display steps on a whole run context: background and border, the fades through
// the DAC, the frame-number overlay and the SVGA refusal.
#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <utility>
#include "avi/context.h"
#include "avi/player/display.h"
#include "avi/player/draw.h"
#include "tests/flicka/harness.h"
#include "pc/virtual_pc.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// Fixture for tests that run the display routines on a whole machine. Each test calls start()
// itself, because the screen mode and the machine settings differ from test to test and a loop may
// need several machines in turn. The results are read back from video memory, from the DAC ports
// and from the screens recorded as files.
class DisplayRun : public testing::Test {
protected:
    // Leaves the context ready to draw an uncompressed 8x4 picture, but sets no video mode and
    // loads no palette; the tests do that, in that order. The config is taken by value so that the
    // recording directory can be added to it.
    void start(bool vesa = false, pc::MachineConfig config = {}) {
        scratch_ = std::make_unique<test_support::ScratchDir>("flicka_fade");
        dir_ = scratch_->path;
        // The directory must be in the config before the harness is built from it; recorded()
        // looks for the screens there.
        config.record_dir = dir_.string();
        harness_ = std::make_unique<flicka_test::Harness>(config);
        machine_ = &harness_->machine();
        ctx_ = &harness_->ctx();
        auto& p = ctx_->player;
        p.block_segment = uint16_t(machine_->dos().allocate(flicka::kBlockParagraphs).value);  // as play_main does
        p.avi_info.width = 8;
        p.avi_info.height = 4;
        p.avi_info.row_stride = 8;
        p.player_options.screen_mode = vesa ? flicka::kScreen640x480 : flicka::kScreen320x200;
        p.frame_period = 311;
        // Entry 5 is light grey (252: DAC 63), entry 9 near black, entry 200 near silver.
        palette(5, 252, 252, 252);
        // In six bits this entry is 2, 1, 1: near enough to win the search for black, yet not
        // black, so a test can see whether load_palette makes it exact.
        palette(9, 8, 4, 4);
        palette(200, 0xA4, 0xA0, 0xA0);
        // The filler is a middle tone, farther from black than entry 9 and farther from silver
        // than entry 200, so neither search can pick it.
        for (int i = 0; i < 256; ++i)
            if (i != 5 && i != 9 && i != 200) palette(i, 100, 120, 140);
        // One byte per pixel, 8 * 4 = 32 bytes, all of the light grey entry whose fade the tests
        // follow.
        std::fill_n(p.frame_buffer, 32, uint8_t(5));
        p.frame_cursor.frame_size = 32;
    }
    void TearDown() override { finish(); }
    // The machine goes before the directory it records into. A second call does nothing, so
    // TearDown may follow a test that already called it. The raw pointers are not cleared: use
    // them again only after another start().
    void finish() {
        harness_.reset();
        scratch_.reset();
        dir_.clear();
    }
    // Entries are four bytes in the order blue, green, red, zero. Entry 9 above becomes the bytes
    // 4, 4, 8, 0 at offset 36.
    void palette(int i, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* e = ctx_->player.palette_buffer + 4 * i;
        e[0] = b;
        e[1] = g;
        e[2] = r;
        e[3] = 0;
    }
    // The red component at (x, y) of every recorded screen, consecutive repeats merged.
    std::vector<int> recorded(int x, int y) {
        // The machine is shut down before the files are listed, so checks on its registers and
        // memory have to come earlier in a test.
        machine_->shutdown();
        std::vector<fs::path> files;
        for (auto& e : fs::directory_iterator(dir_))
            if (e.path().extension() == ".ppm") files.push_back(e.path());
        // A directory listing has no promised order, while the merging below needs the screens in
        // the order of their names.
        std::sort(files.begin(), files.end());
        std::vector<int> out;
        for (auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            std::string magic;
            int w, h, max;
            in >> magic >> w >> h >> max;
            // Reading the numbers leaves the one whitespace byte that ends the header; without
            // this step each pixel offset would be one byte short.
            in.get();
            // Three bytes per pixel, red first: (156, 100) on a screen 320 wide is (100 * 320 +
            // 156) * 3 = 96468 bytes in.
            in.seekg(std::streamoff((size_t(y) * w + x) * 3), std::ios::cur);
            int v = in.get();
            // Only neighbours are merged, so a level that returns later in a fade would show up as
            // an extra value.
            if (out.empty() || out.back() != v) out.push_back(v);
        }
        return out;
    }
    std::string output() { return harness_->output(); }
    // Reads a whole red, green, blue triple after setting the read index, then picks one
    // component; values are six bits wide, 0 to 63.
    uint8_t dac(uint8_t index, int component) {
        machine_->out8(0x3C7, index);
        uint8_t v[3];
        for (auto& x : v) x = machine_->in8(0x3C9);
        return v[component];
    }
    flicka::Context& ctx() { return *ctx_; }

    // Widens a six-bit DAC value to the eight bits of the recorded screens by repeating its top
    // bits below: 63 gives 252 + 3 = 255, and 0 stays 0.
    static int shown(int v) { return (v << 2) | (v >> 4); }

    // Declared ahead of the harness, so that even plain member destruction removes the machine
    // first and the directory last.
    std::unique_ptr<test_support::ScratchDir> scratch_;
    fs::path dir_;
    std::unique_ptr<flicka_test::Harness> harness_;
    // Borrowed from the harness, as is the context pointer below; both die with it.
    pc::VirtualPc* machine_ = nullptr;
    flicka::Context* ctx_ = nullptr;
};

TEST_F(DisplayRun, LoadPaletteMakesTheNearestBlackExactAndSetsTheBorder) {
    start();
    flicka::set_display_mode(ctx());
    flicka::load_palette(ctx());
    EXPECT_EQ(ctx().display.background_index, 9);
    EXPECT_EQ(ctx().display.border_index, 9);
    // The change has to be in the palette buffer too, not just in the DAC, since later fades start
    // from the buffer.
    const uint8_t* e = ctx().player.palette_buffer + 4 * 9;
    EXPECT_EQ(e[0] | e[1] | e[2], 0);
    EXPECT_EQ(*machine_->far_ptr(0xA000, 0), 9);          // the screen filled with it
    EXPECT_EQ(*machine_->far_ptr(0xA000, 63999), 9);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(dac(9, c), 0);
    EXPECT_EQ(dac(5, 0), 63);
    // Without the silver option this entry keeps its own red, 0xA4 >> 2 = 41; the next test
    // expects 40 after the entry is made exact.
    EXPECT_EQ(dac(200, 0), 0xA4 >> 2);
    pc::Regs r;
    r.ax = 0x1008;  // read the overscan register
    machine_->int10(r);
    EXPECT_EQ(r.bh, 9);
}

TEST_F(DisplayRun, SilverBackgroundFillsAroundThePictureBorderStaysNearestBlack) {
    start(true);
    ctx().player.player_options.silver = true;
    flicka::set_display_mode(ctx());
    flicka::load_palette(ctx());
    EXPECT_EQ(ctx().display.background_index, 200);
    const uint8_t* e = ctx().player.palette_buffer + 4 * 200;
    EXPECT_TRUE(e[0] == 0xA0 && e[1] == 0xA0 && e[2] == 0xA0);
    EXPECT_EQ(dac(200, 0), 0xA0 >> 2);
    EXPECT_EQ(ctx().display.border_index, 9);
    // Picks the fifth 64 KB window by hand. The last pixel is at 479 * 640 + 639 = 307199, which
    // is offset 45055 in that window.
    ctx().display.current_bank = 4;
    flicka::set_window(ctx().display, *machine_);
    EXPECT_EQ(*machine_->far_ptr(0xA000, 479 * 640 + 639 - 4 * 65536), 200);
}

// Levels rise by 2 from 2 to 64. The last one exceeds the highest DAC value, 63, so even full
// brightness ends at zero. The frame period is checked because it must be 311 again after the
// fade.
TEST_F(DisplayRun, FadeOutTakesThirtyTwoStepsToBlack) {
    start();
    flicka::set_display_mode(ctx());
    flicka::load_palette(ctx());
    flicka::draw_frame(ctx());
    int x = 156, y = 100;  // inside the 8x4 picture
    ASSERT_EQ(*machine_->far_ptr(0xA000, uint16_t(y * 320 + x)), 5);
    flicka::fade_out(ctx());
    EXPECT_EQ(ctx().player.frame_period, 311);
    EXPECT_EQ(ctx().display.fade_level, 64);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(dac(5, c), 0);
    std::vector<int> expected{shown(63)};
    // From 63 the values run 61, 59 and so on to 1 at level 62; level 64 would give -1 and is held
    // at 0. With the starting screen that makes 33 different shades.
    for (int level = 2; level <= 64; level += 2) expected.push_back(shown(std::max(0, 63 - level)));
    auto got = recorded(x, y);
    got.erase(got.begin(), std::find(got.begin(), got.end(), shown(63)));  // the screen before the frame
    EXPECT_EQ(got, expected);
}

// Neither load_palette nor draw_frame is called here: fade_in has to bring up both the colours and
// the picture. The levels fall from 62 to 0, so the grey pixel climbs through 1, 3, 5 and on to
// 63.
TEST_F(DisplayRun, FadeInDrawsTheFirstFrameAndTakesThirtyTwoStepsUp) {
    start();
    ctx().player.player_options.fade = flicka::kFadeIn;
    flicka::set_display_mode(ctx());
    flicka::fade_in(ctx());
    EXPECT_EQ(ctx().player.frame_period, 311);
    EXPECT_EQ(ctx().display.fade_level, 0);
    EXPECT_FALSE(ctx().player.skip_next_wait);  // the frame wait after the fade took the mark
    EXPECT_EQ(dac(5, 0), 63);
    std::vector<int> expected;
    for (int level = 62; level >= 0; level -= 2) expected.push_back(shown(63 - level));
    auto got = recorded(156, 100);
    // Whatever the screen showed before the first step, then the 32 levels.
    ASSERT_GE(got.size(), expected.size());
    got.erase(got.begin(), got.end() - ptrdiff_t(expected.size()));
    EXPECT_EQ(got, expected);
}

TEST_F(DisplayRun, FrameNumberIsWrittenInTheCornerOverTheSavedCorner) {
    for (uint16_t n : {uint16_t(7), uint16_t(12345)}) {
        SCOPED_TRACE(n);
        start(n == 12345);
        // Full white at a known index, brighter than the 252 of entry 5, so the text colour must
        // come out as 77.
        palette(77, 255, 255, 255);
        flicka::set_display_mode(ctx());
        flicka::load_palette(ctx());
        flicka::draw_frame(ctx());
        flicka::save_corner(ctx());
        flicka::show_frame_number(ctx(), n);
        EXPECT_EQ(ctx().display.text_index, 77);
        // At 640x480 the picture lies near the middle of the screen, in a later window, so the
        // first window is selected before the corner is read through segment A000.
        ctx().display.current_bank = 0;
        flicka::set_window(ctx().display, *machine_);
        int pitch = ctx().display.screen_pitch;
        // Counts the text-coloured pixels of one 8x8 character cell in the top row of the screen.
        auto lit = [&](int cell) {
            int count = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = cell * 8; x < cell * 8 + 8; ++x) count += *machine_->far_ptr(0xA000, uint16_t(y * pitch + x)) == 77;
            return count;
        };
        int digits = n == 7 ? 1 : 5;
        // The threshold is low so that the test does not depend on the exact shape of the digits;
        // the cell after the last digit must be empty, which rules out padding.
        for (int cell = 0; cell < digits; ++cell) EXPECT_GT(lit(cell), 4) << "digit " << cell;
        EXPECT_EQ(lit(digits), 0);
        flicka::restore_corner(ctx());
        EXPECT_EQ(lit(0), 0);
        // start() replaces the directory before the harness, so without this call the old machine
        // would outlive the directory it records into.
        finish();
    }
}

TEST_F(DisplayRun, FrameNumberFallsBackToTheBorderColourWhenWhiteIsEntryZero) {
    start();
    // White is now found at index 0, which the overlay does not take as its text colour; it uses
    // the border entry instead.
    palette(0, 255, 255, 255);
    flicka::set_display_mode(ctx());
    flicka::load_palette(ctx());
    flicka::show_frame_number(ctx(), 3);
    EXPECT_EQ(ctx().display.text_index, ctx().display.border_index);
}

TEST_F(DisplayRun, SvgaRefusalPrintsOnlyForASingleFile) {
    // No VESA BIOS, and one whose window steps do not divide 64 KB.
    for (auto [several, granularity] : {std::pair{false, 0u}, std::pair{true, 0u}, std::pair{false, 3u}}) {
        SCOPED_TRACE(testing::Message() << several << " " << granularity);
        pc::MachineConfig config;
        // A granularity of 0 stands for a machine without VESA. With 3 the BIOS is there, but 64 /
        // 3 leaves a remainder, so 64 KB is not a whole number of window steps.
        config.no_vesa = granularity == 0;
        if (granularity) config.vesa_granularity_kb = granularity;
        start(true, config);
        ctx().player.several_files = several;
        flicka::set_display_mode(ctx());
        EXPECT_EQ(ctx().lib.status, 1);
        EXPECT_EQ(ctx().player.player_options.screen_mode, 1);
        // Status 1 reports the refusal in each case, but with several files neither the quit flag
        // nor the message is set, so the run can go on.
        EXPECT_EQ(ctx().lib.quit, several ? 0 : 1);
        EXPECT_EQ(output(), several ? "" : "\r\nVideo card not supported in SVGA mode.\r\n");
        finish();
    }
}

}  // namespace

namespace {

// The same picture size is drawn through each decoder. The run-length frame is a run of eight 6s
// and an end mark; the Video 1 frame is two one-colour blocks, enough for a width of 8. An
// unhandled compression, 2, must leave the background although its data would make a valid
// uncompressed frame.
TEST_F(DisplayRun, DrawFrameDispatchesOnTheCompression) {
    struct Case {
        uint16_t compression;
        std::vector<uint8_t> frame;
        uint8_t expected;  // the picture's bottom-left pixel afterwards
    };
    const uint8_t bg = 9;
    for (const Case& c : {Case{0, std::vector<uint8_t>(32, 5), 5}, Case{1, {8, 6, 0, 1}, 6},
                          Case{flicka::kCompressionVideo1, {0x07, 0x80, 0x07, 0x80}, 7},
                          Case{2, std::vector<uint8_t>(32, 5), bg}}) {
        SCOPED_TRACE(c.compression);
        start();
        flicka::set_display_mode(ctx());
        flicka::load_palette(ctx());
        ctx().player.avi_info.compression = c.compression;
        std::copy(c.frame.begin(), c.frame.end(), ctx().player.frame_buffer);
        // The shorter frames overwrite just the first 4 of the 32 bytes put there by start(); the
        // size keeps the decoder from running into the rest.
        ctx().player.frame_cursor.frame_size = uint32_t(c.frame.size());
        flicka::draw_frame(ctx());
        // The origin is the bottom-left pixel, and at 320x200 it stays below 64000, so the cast to
        // 16 bits loses nothing.
        uint32_t origin = ctx().display.picture_origin;
        EXPECT_EQ(*machine_->far_ptr(0xA000, uint16_t(origin)), c.expected);
        finish();
    }
}

}  // namespace
