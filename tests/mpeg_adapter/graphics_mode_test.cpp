/*
 * Sets graphics modes on an emulated PC and checks where the picture is placed, which settings are
 * refused and how a line is transferred. Every case builds its own VirtualPc and Context, so no
 * mode or move counter carries over. The settings go in before set_graphics_mode, which derives
 * the offsets and line length that screen_write then needs.
 */
#include <gtest/gtest.h>
#include "mpeg/adapter/adapter.h"
#include "mpeg/player/console.h"
#include "pc/video/video.h"
#include "pc/virtual_pc.h"
#include "tests/mpeg_adapter/adapters.h"

namespace {

using torvo::Adapter;
using torvo_test::headless;

// Offsets are bytes across and rows down. A negative one is the part cut off at the left or top:
// on 320x200, (320 - 352) / 2 = -16 and (200 - 240) / 2 = -20, and line_bytes shrinks to the 320
// that fit.
struct Centring {
    Adapter adapter;
    bool true_colour;
    int x_offset, y_offset, line_bytes;
};

// A 352x240 picture on every adapter: cut on the 320x200 screens, centred on 640x480.
TEST(GraphicsMode, CentresA352x240Picture) {
    const Centring cases[] = {
        {Adapter::vga, false, -16, -20, 320},
        {Adapter::et4000, false, 144, 120, 352},  {Adapter::et3000, false, 144, 120, 352},
        {Adapter::video7, false, 144, 120, 352},  {Adapter::paradise, false, 144, 120, 352},
        {Adapter::trident, false, 144, 120, 352}, {Adapter::chips_and_tech, false, 144, 120, 352},
        {Adapter::ati, false, 144, 120, 352},     {Adapter::orchid, false, 144, 120, 352},
        {Adapter::oaktech, false, 144, 120, 352},
    };
    for (const auto& k : cases) {
        pc::VirtualPc m(headless());
        torvo::Context c(m);
        SCOPED_TRACE(torvo_test::name(k.adapter));
        c.settings.adapter = k.adapter;
        c.settings.true_colour = k.true_colour;
        torvo::set_graphics_mode(c, 352, 240);
        EXPECT_EQ(c.adapter.x_offset, k.x_offset);
        EXPECT_EQ(c.adapter.y_offset, k.y_offset);
        EXPECT_EQ(c.adapter.line_bytes, k.line_bytes);
        EXPECT_EQ(c.adapter.display_mode.WinGranularity, k.adapter == Adapter::paradise ? 4 : 64);
        EXPECT_EQ(c.adapter.window_segment, 0xA000);
    }
}

// True colour centres in whole pixels, so an odd width keeps its blue-green-red order:
// (640 - 361) / 2 = 139 pixels, (320 - 361) / 2 = -20 pixels.
TEST(GraphicsMode, OddWidthTrueColourCentresOnPixelBoundaries) {
    struct Case { Adapter adapter; int width, x_offset, line_bytes; };
    // In bytes, three to a pixel: 139 * 3 = 417 and -20 * 3 = -60. Halving the byte difference
    // would give (1920 - 1083) / 2 = 418, inside a pixel. Width 352 gives 432 either way.
    const Case cases[] = {
        {Adapter::vesa, 361, 417, 1083}, {Adapter::vga, 361, -60, 960}, {Adapter::vesa, 352, 432, 1056}};
    for (const auto& k : cases) {
        pc::VirtualPc m(headless());
        torvo::Context c(m);
        c.settings.adapter = k.adapter;
        c.settings.true_colour = 1;
        torvo::set_graphics_mode(c, k.width, 240);
        EXPECT_EQ(c.adapter.x_offset, k.x_offset) << torvo_test::name(k.adapter) << " " << k.width;
        EXPECT_EQ(c.adapter.line_bytes, k.line_bytes) << torvo_test::name(k.adapter) << " " << k.width;
    }
}

TEST(GraphicsMode, TrueColourNeedsVesaBeforeAnyModeIsSet) {
    for (Adapter adapter : torvo_test::kChipsets) {
        SCOPED_TRACE(torvo_test::name(adapter));
        pc::VirtualPc m(headless());
        torvo::Context c(m);
        c.settings.adapter = adapter;
        c.settings.true_colour = 1;
        try {
            torvo::set_graphics_mode(c, 352, 240);
            FAIL();
        } catch (const torvo::FatalError& e) {
            EXPECT_EQ(e.message, "TrueColor requires VESA BIOS\n");
        }
        // Mode 3 is 80x25 text; still being in it shows that the error came before any switch.
        EXPECT_EQ(m.video().current_mode(), 0x03);
        EXPECT_FALSE(c.settings.display_active);
    }
}

// -b: every byte of display memory by an 8-bit transfer. Without it a line of odd
// length starts with one byte and goes on in words.
TEST(LineOutput, ByteTransfersOnlyWithB) {
    struct Case { int byte_transfers; uint16_t length; uint64_t bytes, words; };
    // The counters count transfers, so bytes + 2 * words is the line length: 1 + 2 * 175 = 351.
    const Case cases[] = {{1, 351, 351, 0}, {1, 352, 352, 0}, {0, 351, 1, 175}, {0, 352, 0, 176}};
    for (const auto& k : cases) {
        pc::VirtualPc m(headless());
        torvo::Context c(m);
        c.settings.adapter = Adapter::et4000;
        c.settings.byte_transfers = int16_t(k.byte_transfers);
        torvo::set_graphics_mode(c, k.length, 240);
        std::vector<uint8_t> line(k.length, 7);
        // Row 0 goes to screen row 120, at 120 * 640 + 144 = 76944, so the line lies inside one 64
        // KB bank and no split changes the counts.
        torvo::screen_write(c, line.data(), 0);
        EXPECT_EQ(c.adapter.byte_moves, k.bytes) << k.byte_transfers << " " << k.length;
        EXPECT_EQ(c.adapter.word_moves, k.words) << k.byte_transfers << " " << k.length;
    }
}

}  // namespace
