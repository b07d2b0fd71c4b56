#include <gtest/gtest.h>
#include <vector>
#include "mpeg/adapter/adapter.h"
#include "mpeg/player/console.h"
#include "pc/video/video.h"
#include "pc/virtual_pc.h"
#include "tests/mpeg_adapter/adapters.h"

namespace {

using torvo::Adapter;

pc::MachineConfig headless() {
    pc::MachineConfig m = test_support::headless();
    m.in_fd = -1;
    return m;
}

uint8_t pixel(int row, int x) { return uint8_t((row * 7 + x * 3) % 255 + 1); }  // never 0

struct Screen {
    Adapter adapter;
    bool true_colour;
    int bytes_per_scan_line;
    int x_offset, y_offset, line_bytes;  // bytes, rows, bytes
    int width_bytes, height;             // the screen
};

// Every adapter, 352x240 picture: each row written by screen_write lands at its centred
// (or cut) place in linear display memory, whatever the bank protocol of the chipset.
TEST(ScreenWrite, PictureLandsCentredOnEveryAdapter) {
    const Screen cases[] = {
        {Adapter::vga, false, 320, -16, -20, 320, 320, 200},
        {Adapter::vesa, false, 640, 144, 120, 352, 640, 480},
        {Adapter::et4000, false, 640, 144, 120, 352, 640, 480},
        {Adapter::et3000, false, 640, 144, 120, 352, 640, 480},
        {Adapter::video7, false, 640, 144, 120, 352, 640, 480},
        {Adapter::paradise, false, 640, 144, 120, 352, 640, 480},
        {Adapter::trident, false, 640, 144, 120, 352, 640, 480},
        {Adapter::chips_and_tech, false, 640, 144, 120, 352, 640, 480},
        {Adapter::ati, false, 640, 144, 120, 352, 640, 480},
        {Adapter::orchid, false, 640, 144, 120, 352, 640, 480},
        {Adapter::oaktech, false, 640, 144, 120, 352, 640, 480},
        {Adapter::vga, true, 960, -48, -20, 960, 960, 200},
        {Adapter::vesa, true, 1920, 432, 120, 1056, 1920, 480},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(torvo_test::name(k.adapter) + (k.true_colour ? " true colour" : ""));
        pc::VirtualPc m(headless());
        torvo::Context c(m);
        c.settings.adapter = k.adapter;
        c.settings.true_colour = k.true_colour;
        torvo::set_graphics_mode(c, 352, 240);
        const auto& mode = c.adapter.display_mode;
        ASSERT_EQ(mode.BytesPerScanLine, k.bytes_per_scan_line);
        ASSERT_EQ(mode.XResolution, k.width_bytes);
        ASSERT_EQ(mode.YResolution, k.height);
        ASSERT_EQ(c.adapter.x_offset, k.x_offset);
        ASSERT_EQ(c.adapter.y_offset, k.y_offset);
        ASSERT_EQ(c.adapter.line_bytes, k.line_bytes);

        int w = k.true_colour ? 3 * 352 : 352;
        std::vector<uint8_t> line(static_cast<size_t>(w));
        for (int r = 0; r < 240; ++r) {
            for (int x = 0; x < w; ++x) line[size_t(x)] = pixel(r, x);
            torvo::screen_write(c, line.data(), r);
        }

        const uint8_t* vram = m.video().memory();
        int skip = k.x_offset < 0 ? -k.x_offset : 0, left = k.x_offset > 0 ? k.x_offset : 0;
        int wrong = 0;
        for (int r = 0; r < 240; ++r) {
            int sr = r + k.y_offset;
            if (sr < 0 || sr >= k.height) continue;
            const uint8_t* p = vram + size_t(sr) * size_t(k.bytes_per_scan_line) + left;
            for (int x = 0; x < k.line_bytes; ++x) wrong += p[x] != pixel(r, x + skip);
            if (left > 0) wrong += p[-1] != 0;                 // left margin untouched
            if (left + k.line_bytes < k.width_bytes) wrong += p[k.line_bytes] != 0;
        }
        if (k.y_offset > 0) {
            const uint8_t* above = vram + size_t(k.y_offset - 1) * size_t(k.bytes_per_scan_line);
            for (int x = 0; x < k.width_bytes; ++x) wrong += above[x] != 0;
        }
        EXPECT_EQ(wrong, 0);
    }
}

// Lines of 640 bytes copied to offsets before, across and after bank boundaries land whole
// at their linear places.
void expect_lines_land(pc::VirtualPc& m, torvo::Context& c) {
    std::vector<uint8_t> line(640);
    for (size_t i = 0; i < line.size(); ++i) line[i] = uint8_t(i % 251 + 1);
    for (uint32_t offset : {65536u - 100u, 70000u, 3u * 65536u - 1u, 4u * 65536u + 1000u}) {
        torvo::window_copy(c, offset, line.data(), uint16_t(line.size()));
        EXPECT_TRUE(std::equal(line.begin(), line.end(), m.video().memory() + offset)) << offset;
    }
}

// A line that starts 100 bytes before a 64 KB boundary is split over two banks; with the
// 4 KB granularity of Paradise it fits in one window position.
TEST(WindowCopy, LineAcrossABankBoundaryLandsWhole) {
    for (Adapter adapter : torvo_test::kAdapters) {
        if (adapter == Adapter::vga) continue;  // its 320x200 screen lies in one bank
        SCOPED_TRACE(torvo_test::name(adapter));
        pc::VirtualPc m(headless());
        torvo::Context c(m);
        c.settings.adapter = adapter;
        torvo::set_graphics_mode(c, 640, 480);
        expect_lines_land(m, c);
    }
}

// A VESA BIOS with finer window steps than 64 KB: the window moves in its units and each
// line, split or not, lands at its linear place.
TEST(WindowCopy, VesaWindowStepsBelow64K) {
    for (uint32_t kb : {1u, 4u, 16u, 32u}) {
        SCOPED_TRACE(std::to_string(kb) + " KB steps");
        pc::MachineConfig cfg = headless();
        cfg.vesa_granularity_kb = kb;
        pc::VirtualPc m(cfg);
        torvo::Context c(m);
        c.settings.adapter = Adapter::vesa;
        torvo::set_graphics_mode(c, 640, 480);
        ASSERT_EQ(c.adapter.display_mode.WinGranularity, kb);
        expect_lines_land(m, c);
    }
}

// The VESA variations: window A not writable (window B and its segment serve every write
// and bank), no resolution fields (the default screen, BytesPerScanLine still the BIOS's),
// and a granularity of 0 (taken as 64 KB).
TEST(Vesa, WindowBNoResolutionAndZeroGranularity) {
    {
        pc::MachineConfig cfg = headless();
        cfg.vesa_window_b = true;
        pc::VirtualPc m(cfg);
        torvo::Context c(m);
        c.settings.adapter = Adapter::vesa;
        torvo::set_graphics_mode(c, 352, 240);
        EXPECT_EQ(c.adapter.window_number, 1);
        EXPECT_EQ(c.adapter.window_segment, c.adapter.display_mode.WinBSegment);
        std::vector<uint8_t> line(352, 9);
        torvo::screen_write(c, line.data(), 239);  // screen row 359: bank 3
        EXPECT_EQ(m.video().memory()[359 * 640 + 144], 9);
        EXPECT_EQ(m.video().memory()[359 * 640 + 144 + 351], 9);
    }
    for (auto [adapter, true_colour, x, y] : {std::tuple{Adapter::vesa, 0, 640, 480}, std::tuple{Adapter::vga, 1, 960, 200},
                                              std::tuple{Adapter::vesa, 1, 1920, 480}}) {
        // x: the default width in bytes, which is also the BIOS's BytesPerScanLine here
        pc::MachineConfig cfg = headless();
        cfg.vesa_no_resolution = true;
        pc::VirtualPc m(cfg);
        torvo::Context c(m);
        SCOPED_TRACE(torvo_test::name(adapter) + (true_colour ? " true colour" : ""));
        c.settings.adapter = adapter;
        c.settings.true_colour = int16_t(true_colour);
        torvo::set_graphics_mode(c, 352, 240);
        EXPECT_EQ(c.adapter.display_mode.XResolution, x);
        EXPECT_EQ(c.adapter.display_mode.YResolution, y);
        EXPECT_EQ(c.adapter.display_mode.BytesPerScanLine, x);
    }
    {
        pc::VirtualPc m(headless());
        torvo::Context c(m);
        c.settings.adapter = Adapter::vesa;
        torvo::set_graphics_mode(c, 352, 240);
        c.adapter.display_mode.WinGranularity = 0;
        std::vector<uint8_t> line(640, 5);
        torvo::window_copy(c, 200000, line.data(), 640);
        EXPECT_EQ(m.video().memory()[200000], 5);
        EXPECT_EQ(m.video().memory()[200639], 5);
        // A window reported smaller than the granularity step: the copy stays within
        // the line it was given.
        c.adapter.display_mode.WinGranularity = 64;
        c.adapter.display_mode.WinSize = 32;
        torvo::window_copy(c, 40000, line.data(), 640);
        EXPECT_EQ(c.adapter.byte_moves + 2 * c.adapter.word_moves, 2u * 640u);
    }
}

TEST(Vesa, RefusedModeIsFatal) {
    for (auto [adapter, true_colour] :
         {std::pair{Adapter::vesa, 0}, std::pair{Adapter::vesa, 1}, std::pair{Adapter::vga, 1}}) {
        pc::MachineConfig cfg = headless();
        cfg.no_vesa = true;
        pc::VirtualPc m(cfg);
        torvo::Context c(m);
        c.settings.adapter = adapter;
        c.settings.true_colour = int16_t(true_colour);
        try {
            torvo::set_graphics_mode(c, 352, 240);
            FAIL() << torvo_test::name(adapter) << true_colour;
        } catch (const torvo::FatalError& e) {
            EXPECT_EQ(e.message, "graphic card doesn't support requested mode\n");
        }
    }
}

}  // namespace
