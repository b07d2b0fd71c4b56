#include <gtest/gtest.h>
#include "mpeg/adapter/adapter.h"
#include "mpeg/player/console.h"
#include "pc/video/video.h"
#include "pc/virtual_pc.h"

namespace {

pc::MachineConfig headless() {
    pc::MachineConfig m;
    m.headless = true;
    m.virtual_clock = true;
    return m;
}

struct Centring {
    int adapter;
    bool true_colour;
    int x_offset, y_offset, line_bytes;
};

// A 352x240 picture on every adapter: cut on the 320x200 screens, centred on 640x480.
TEST(GraphicsMode, CentresA352x240Picture) {
    const Centring cases[] = {
        {0, false, -16, -20, 320},
        {2, false, 144, 120, 352}, {3, false, 144, 120, 352}, {4, false, 144, 120, 352},
        {5, false, 144, 120, 352}, {6, false, 144, 120, 352}, {7, false, 144, 120, 352},
        {8, false, 144, 120, 352}, {9, false, 144, 120, 352}, {10, false, 144, 120, 352},
    };
    for (const auto& k : cases) {
        pc::VirtualPc m(headless());
        torvo::Context c(m);
        c.settings.adapter = int16_t(k.adapter);
        c.settings.true_colour = k.true_colour;
        torvo::set_graphics_mode(c, 352, 240);
        EXPECT_EQ(c.adapter.x_offset, k.x_offset) << "adapter " << k.adapter;
        EXPECT_EQ(c.adapter.y_offset, k.y_offset) << "adapter " << k.adapter;
        EXPECT_EQ(c.adapter.line_bytes, k.line_bytes) << "adapter " << k.adapter;
        EXPECT_EQ(c.adapter.display_mode.WinGranularity, k.adapter == 5 ? 4 : 64);
        EXPECT_EQ(c.adapter.window_segment, 0xA000);
    }
}

// True colour centres in whole pixels, so an odd width keeps its blue-green-red order:
// (640 - 361) / 2 = 139 pixels, (320 - 361) / 2 = -20 pixels.
TEST(GraphicsMode, OddWidthTrueColourCentresOnPixelBoundaries) {
    struct Case { int adapter, width, x_offset, line_bytes; };
    const Case cases[] = {{1, 361, 417, 1083}, {0, 361, -60, 960}, {1, 352, 432, 1056}};
    for (const auto& k : cases) {
        pc::VirtualPc m(headless());
        torvo::Context c(m);
        c.settings.adapter = int16_t(k.adapter);
        c.settings.true_colour = 1;
        torvo::set_graphics_mode(c, k.width, 240);
        EXPECT_EQ(c.adapter.x_offset, k.x_offset) << k.adapter << " " << k.width;
        EXPECT_EQ(c.adapter.line_bytes, k.line_bytes) << k.adapter << " " << k.width;
    }
}

TEST(GraphicsMode, TrueColourNeedsVesaBeforeAnyModeIsSet) {
    for (int adapter = 2; adapter <= 10; ++adapter) {
        pc::VirtualPc m(headless());
        torvo::Context c(m);
        c.settings.adapter = int16_t(adapter);
        c.settings.true_colour = 1;
        try {
            torvo::set_graphics_mode(c, 352, 240);
            FAIL() << "adapter " << adapter;
        } catch (const torvo::FatalError& e) {
            EXPECT_EQ(e.message, "TrueColor requires VESA BIOS\n");
        }
        EXPECT_EQ(m.video().current_mode(), 0x03) << "adapter " << adapter;
        EXPECT_FALSE(c.settings.display_active);
    }
}

// -b: every byte of display memory by an 8-bit transfer. Without it a line of odd
// length starts with one byte and goes on in words.
TEST(LineOutput, ByteTransfersOnlyWithB) {
    struct Case { int byte_transfers; uint16_t length; uint64_t bytes, words; };
    const Case cases[] = {{1, 351, 351, 0}, {1, 352, 352, 0}, {0, 351, 1, 175}, {0, 352, 0, 176}};
    for (const auto& k : cases) {
        pc::VirtualPc m(headless());
        torvo::Context c(m);
        c.settings.adapter = 2;
        c.settings.byte_transfers = int16_t(k.byte_transfers);
        torvo::set_graphics_mode(c, k.length, 240);
        std::vector<uint8_t> line(k.length, 7);
        torvo::screen_write(c, line.data(), 0);
        EXPECT_EQ(c.adapter.byte_moves, k.bytes) << k.byte_transfers << " " << k.length;
        EXPECT_EQ(c.adapter.word_moves, k.words) << k.byte_transfers << " " << k.length;
    }
}

}  // namespace
