/*
 * Checks the 256-entry colour table, three bytes an entry, against fixed values for its full and
 * restricted ranges, and that the gray table ignores the range.
 */
#include <gtest/gtest.h>
#include "mpeg/output/palette.h"

namespace {

struct PaletteEntry {
    int index;
    int full[3];
    int restricted[3];
};

TEST(Palette, SampleEntriesOfBothRanges) {
    // Each step of the index's high digit adds 16 to every component, held within 0 to 255: in the
    // full range red goes from 53 at 0x00 to 181 at 0x80, while green, 38 at 0x40, would be -26 at
    // 0x00 and is 0.
    const PaletteEntry cases[] = {
        {0x00, {53, 0, 65}, {30, 0, 36}},
        {0x0A, {0, 110, 0}, {0, 59, 0}},
        {0x40, {117, 38, 129}, {94, 55, 100}},
        {0x80, {181, 102, 193}, {158, 119, 164}},
        {0xF0, {255, 214, 255}, {255, 231, 255}},
        {0xFA, {113, 255, 78}, {181, 255, 163}},
    };
    auto full = torvo::build_palette(false, false);
    auto restricted = torvo::build_palette(false, true);
    for (const auto& e : cases) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(full[size_t(3 * e.index + k)], e.full[k]) << "entry " << e.index << " component " << k;
            EXPECT_EQ(restricted[size_t(3 * e.index + k)], e.restricted[k]) << "entry " << e.index << " component " << k;
        }
    }
}

TEST(Palette, GrayscaleIsARampWhateverTheRange) {
    for (bool restricted : {false, true}) {
        auto p = torvo::build_palette(true, restricted);
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(p[size_t(3 * i)], i);
            ASSERT_EQ(p[size_t(3 * i + 1)], i);
            ASSERT_EQ(p[size_t(3 * i + 2)], i);
        }
    }
}

}  // namespace
