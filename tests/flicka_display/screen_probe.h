// A virtual PC in one of Flicka's two graphics modes, with the picture geometry set up
// for a given size, and reads of its video memory by linear offset.
#pragma once
#include <cstdint>
#include <random>
#include <vector>
#include "avi/player/display.h"
#include "avi/player/draw.h"
#include "pc/virtual_pc.h"
#include "tests/support/avi_encoders.h"
#include "tests/support/captured_output.h"

namespace flicka_test {

constexpr uint8_t kBackground = 0xEE;

struct ScreenProbe {
    pc::VirtualPc machine{test_support::headless()};
    flicka::DisplayState display;
    uint16_t width, height;

    ScreenProbe(bool vesa, uint16_t w, uint16_t h, pc::MachineConfig config = {})
        : machine(test_support::headless(config)), width(w), height(h) {
        flicka::set_graphics_mode(machine, vesa ? 0x101 : 0x13);
        if (vesa) flicka::set_vesa_geometry(display, machine, {0x0400, 0}, w, h);
        else flicka::set_vga_geometry(display, w, h);
        flicka::fill_screen(display, machine, kBackground);
    }

    flicka::Screen screen() { return {display, machine}; }
    bool vesa() const { return display.mode_number == 0x101; }

    // Reads through the BIOS window and puts the decoder's window back.
    uint8_t at(uint32_t linear) {
        if (!vesa()) return *machine.far_ptr(0xA000, uint16_t(linear));
        pc::Regs r;
        r.ax = 0x4F05;
        r.dx = uint16_t(linear >> 16);
        machine.int10(r);
        uint8_t v = *machine.far_ptr(0xA000, uint16_t(linear));
        r = pc::Regs{};
        r.ax = 0x4F05;
        r.dx = display.current_bank;
        machine.int10(r);
        return v;
    }
    uint8_t at(int row, int column) { return at(uint32_t(row) * display.screen_pitch + column); }

    int left() const { return int(display.picture_origin % display.screen_pitch); }
    int bottom() const { return int(display.picture_origin / display.screen_pitch); }

    // Screen row of each picture row (-1 when dropped) under the given dropping rule.
    std::vector<int> screen_rows(bool video1) const {
        std::vector<int> rows(height, -1);
        int row = bottom();
        for (int r = 0; r < height; ++r) {
            bool drop = !vesa() && (video1 ? (display.drop_phase + r + 1) % 6 == 0
                                           : r > 0 && (display.drop_phase + r) % 6 == 0);
            if (!drop) rows[r] = row--;
        }
        return rows;
    }

    // The picture as it stands on the screen, dropped rows taken from `fallback`.
    avi_encoders::Picture shown(bool video1, const avi_encoders::Picture& fallback) {
        avi_encoders::Picture p{width, height, std::vector<uint8_t>(size_t(width) * height)};
        auto rows = screen_rows(video1);
        for (int r = 0; r < height; ++r)
            for (int x = 0; x < width; ++x)
                p.pixels[size_t(r) * width + x] = rows[r] < 0 ? fallback.at(r, x) : at(rows[r], left() + x);
        return p;
    }

    void draw(void (*decoder)(flicka::Screen, const flicka::FrameData&, const flicka::PictureSize&),
              const std::vector<uint8_t>& bytes, bool top_down = false) {
        flicka::FrameData frame{bytes.data(), uint32_t(bytes.size()), uint32_t(bytes.size())};
        flicka::PictureSize size{width, height, uint16_t((width + 3) & ~3), top_down};
        decoder(screen(), frame, size);
    }
};

// A picture of runs and noise: long runs, short runs and single pixels.
inline avi_encoders::Picture random_picture(int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    avi_encoders::Picture p{w, h, std::vector<uint8_t>(size_t(w) * h)};
    size_t i = 0;
    while (i < p.pixels.size()) {
        size_t run = rng() % 4 == 0 ? 1 + rng() % 300 : 1 + rng() % 3;
        uint8_t v = uint8_t(rng() % 250);
        for (; run > 0 && i < p.pixels.size(); --run) p.pixels[i++] = v;
    }
    return p;
}

}  // namespace flicka_test
