/*
 * Checks the building blocks of the display one at a time: the nearest-colour search, the placing
 * of the picture in both screen modes, and the window, fill, DAC and corner routines. The search
 * and the 320x200 placing need just a DisplayState; the other tests act on a virtual machine and
 * read its video memory or DAC ports back. Each test builds its own state, so none depends on
 * another. Where a test touches video memory through segment A000, it first sets current_bank and
 * calls set_window, because the segment shows one 64 KB part of the screen at a time.
 */
#include <gtest/gtest.h>
#include <array>
#include "tests/flicka_display/screen_probe.h"
#include "pc/virtual_pc.h"

using flicka_test::ScreenProbe;

namespace {

using Palette = std::array<uint8_t, 1024>;

// White is the farthest colour from black, so in the black searches the entries a case adds stand
// out from the other ones.
Palette white_palette() {
    Palette p;
    p.fill(0xFF);
    return p;
}

// Takes red, green, blue but stores blue first and a zero last, the order in which the palette is
// searched and faded.
void set_entry(Palette& p, int i, uint8_t r, uint8_t g, uint8_t b) {
    p[4 * i] = b;
    p[4 * i + 1] = g;
    p[4 * i + 2] = r;
    p[4 * i + 3] = 0;
}

// The level is a grey: the search compares all three components of an entry with this one value.
struct NearestCase {
    const char* name;
    std::vector<std::array<int, 4>> entries;  // index, red, green, blue on a white palette
    uint8_t level;
    uint8_t expected;
};

class NearestColour : public testing::TestWithParam<NearestCase> {};

TEST_P(NearestColour, PicksTheClosestEntryLowerIndexOnTies) {
    const NearestCase& c = GetParam();
    Palette p = white_palette();
    for (auto& e : c.entries) set_entry(p, e[0], uint8_t(e[1]), uint8_t(e[2]), uint8_t(e[3]));
    // A fresh state for each case, so that the search has to build its table of squares itself.
    flicka::DisplayState d;
    EXPECT_EQ(flicka::nearest_colour(d, p.data(), c.level), c.expected);
    EXPECT_EQ(d.squares[5], 6);  // built on the first search: 25 / 4
}

// A component's distance is its difference squared, divided by 4 and rounded down. In the tie case
// both entries give 16 / 4 = 4, and index 4 wins. Entry 20 gives 3 * 225 = 675 against 25 + 900 +
// 25 = 950 for entry 3. Differences of 1 round to 0, so (1, 1, 1) counts as an exact match and
// stops the search before the true black at index 3. On an all-white palette every entry ties and
// index 0 remains.
INSTANTIATE_TEST_SUITE_P(
    Cases, NearestColour,
    testing::Values(NearestCase{"first_exact_match_ends_the_search", {{7, 0, 0, 0}, {9, 0, 0, 0}}, 0, 7},
                    NearestCase{"tie_goes_to_the_lower_index", {{4, 0, 0, 4}, {10, 4, 0, 0}}, 0, 4},
                    NearestCase{"no_black_entry_takes_the_nearest", {{20, 30, 30, 30}, {3, 10, 60, 10}}, 0, 20},
                    NearestCase{"distances_use_quarter_squares", {{2, 1, 1, 1}, {3, 0, 0, 0}}, 0, 2},
                    NearestCase{"silver", {{200, 0xA0, 0xA0, 0xA4}, {201, 0xA0, 0xA0, 0xA0}}, 0xA0, 201},
                    NearestCase{"white_palette_gives_entry_0", {}, 0, 0}),
    [](const testing::TestParamInfo<NearestCase>& info) { return std::string(info.param.name); });

TEST(Geometry, VgaCentresOnTheShownHeight) {
    struct Case {
        uint16_t w, h;
        uint8_t phase;
        uint16_t shown;
        int bottom, left;
    };
    // For 100x100, 84 rows are shown: (200 - 84) / 2 = 58 rows stay free above, the bottom row is
    // 58 + 84 - 1 = 141, and the left edge is (320 - 100) / 2 = 110. For 320x240 the shown height,
    // 201, exceeds the screen, and the bottom row is held at 199.
    for (Case c : {Case{320, 240, 4, 201, 199, 0}, Case{100, 100, 2, 84, 141, 110}, Case{164, 200, 0, 167, 182, 78},
                   Case{8, 2, 0, 2, 100, 156}}) {
        flicka::DisplayState d;
        flicka::set_vga_geometry(d, c.w, c.h);
        EXPECT_EQ(d.mode_number, 0x13);
        EXPECT_EQ(d.drop_phase, c.phase) << c.w << "x" << c.h;
        EXPECT_EQ(d.shown_height, c.shown) << c.w << "x" << c.h;
        EXPECT_EQ(d.picture_origin, uint32_t(c.bottom * 320 + c.left)) << c.w << "x" << c.h;
    }
}

TEST(Geometry, VesaCentresAndMovesTheWindowToTheOrigin) {
    struct Case {
        uint16_t w, h;
        int bottom, left;
        uint16_t bank;
    };
    // No rows are dropped in this mode, so 100x100 ends at row 190 + 99 = 289. Its origin, 289 *
    // 640 + 270 = 185230, lies in window 2, as 185230 / 65536 rounds down to 2.
    for (Case c : {Case{100, 100, 289, 270, 2}, Case{640, 480, 479, 0, 4}, Case{164, 300, 389, 238, 3}}) {
        ScreenProbe probe(true, c.w, c.h);
        EXPECT_EQ(probe.bottom(), c.bottom);
        EXPECT_EQ(probe.left(), c.left);
        EXPECT_EQ(probe.display.origin_bank, c.bank);
        EXPECT_EQ(probe.display.screen_pitch, 640);
    }
}

TEST(Geometry, VesaModeRefusedWithoutTheBios) {
    pc::MachineConfig config;
    config.no_vesa = true;
    pc::VirtualPc m(test_support::headless(config));
    flicka::DisplayState d;
    EXPECT_FALSE(flicka::set_vesa_geometry(d, m, {0x0400, 0}, 100, 100));
}

TEST(Window, FallsBackToTheInterruptForTheRestOfTheRun) {
    pc::MachineConfig config;
    config.vesa_no_winfunc = true;
    ScreenProbe probe(true, 640, 480, config);
    EXPECT_TRUE(probe.display.window_by_bios);
    // Pixels still land at their own offsets, in every window position.
    std::vector<uint8_t> rows(640 * 480);
    // Each row holds its own number modulo 256, so a row that lands in the wrong place shows; row
    // 409 reads as 153.
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i / 640);
    probe.draw(flicka::draw_dib, rows);
    // Stored rows run from the bottom up, which puts stored row r on screen row 479 - r.
    for (int r : {0, 101, 102, 103, 204, 409, 479}) EXPECT_EQ(probe.at(479 - r, 300), uint8_t(r));
}

TEST(Window, FarFunctionMovesTheWindowWhenItAnswers) {
    ScreenProbe probe(true, 640, 480);
    EXPECT_FALSE(probe.display.window_by_bios);
    // A byte written at offset 0x10 of the segment must turn up 3 * 65536 bytes further on in
    // video memory, which proves that the window really moved.
    probe.display.current_bank = 3;
    flicka::set_window(probe.display, probe.machine);
    *probe.machine.far_ptr(0xA000, 0x10) = 0x5A;
    EXPECT_EQ(probe.at(3 * 0x10000 + 0x10), 0x5A);
}

TEST(Fill, CoversTheWholeScreenInBothModes) {
    for (bool vesa : {false, true}) {
        ScreenProbe probe(vesa, 8, 8);
        flicka::fill_screen(probe.display, probe.machine, 0x42);
        // At 640x480 the last pixel is 307199, in the fifth window, so a fill that did not move
        // the window would miss it.
        uint32_t last = vesa ? 640 * 480 - 1 : 320 * 200 - 1;
        for (uint32_t at : {0u, 12345u, last}) EXPECT_EQ(probe.at(at), 0x42) << vesa << " " << at;
    }
}

uint8_t dac_component(pc::VirtualPc& m, uint8_t index, int component) {
    m.out8(0x3C7, index);
    uint8_t v[3];
    for (auto& x : v) x = m.in8(0x3C9);
    return v[component];
}

TEST(Dac, FadedPaletteLowersEachComponentNotBelowZero) {
    ScreenProbe probe(false, 8, 8);
    Palette p;
    // Each component follows a different ramp, so swapped components or a wrong entry size give
    // wrong values.
    for (int i = 0; i < 256; ++i) set_entry(p, i, uint8_t(i), uint8_t(255 - i), uint8_t(i / 2));
    std::array<uint8_t, 768> faded{};
    for (uint8_t level : {0, 10, 64}) {
        flicka::write_faded_palette(probe.machine, p.data(), faded.data(), level);
        for (int i : {0, 40, 127, 128, 255}) {
            // Entry 40 at level 10: red 10 - 10 = 0, green 53 - 10 = 43, blue 5 - 10 = -5, which
            // is held at 0. The sums stay signed until the clamp; in a byte, -5 would become 251.
            int expected[3] = {(i >> 2) - level, ((255 - i) >> 2) - level, ((i / 2) >> 2) - level};
            for (int c = 0; c < 3; ++c) {
                uint8_t want = uint8_t(std::max(0, expected[c]));
                EXPECT_EQ(faded[3 * i + c], want) << int(level) << " " << i << " " << c;
                EXPECT_EQ(dac_component(probe.machine, uint8_t(i), c), want) << int(level) << " " << i;
            }
        }
    }
}

TEST(Corner, SavedCornerComesBack) {
    for (bool vesa : {false, true}) {
        ScreenProbe probe(vesa, 640, vesa ? 480 : 200);
        // Setting up a full-size 640x480 picture leaves the window at its bottom row, so the top
        // of the screen has to be selected first.
        probe.display.current_bank = 0;
        flicka::set_window(probe.display, probe.machine);
        // The marks run diagonally, a different value in each row, so a wrong pitch or a shifted
        // row cannot pass.
        for (int row = 0; row < 8; ++row) *probe.machine.far_ptr(0xA000, uint16_t(row * probe.display.screen_pitch + row)) = uint8_t(row + 1);
        flicka::save_corner(probe.display, probe.machine);
        flicka::fill_screen(probe.display, probe.machine, 9);
        flicka::restore_corner(probe.display, probe.machine);
        for (int row = 0; row < 8; ++row) {
            EXPECT_EQ(probe.at(row, row), row + 1);
            // Column 40 is the first one right of five 8-pixel digits, and row 8 the first one
            // below them; both must keep the fill colour, as the restore may not reach that far.
            EXPECT_EQ(probe.at(row, 40), 9);
        }
        EXPECT_EQ(probe.at(8, 0), 9);
    }
}

}  // namespace
