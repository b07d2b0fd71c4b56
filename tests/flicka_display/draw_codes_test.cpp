/*
 * Feeds short hand-written code sequences to the RLE8 and Video 1 decoders and checks exactly
 * which pixels change. A CodeCase holds the bytes and the pixels expected from them; the
 * parametrised tests draw the bytes on a fresh ScreenProbe, and expect_only compares the picture
 * and its surroundings. All pictures are drawn at 640x480, where no rows are dropped and picture
 * row r is r rows above the bottom one. The last test draws a large picture to cover blocks split
 * between two video windows.
 */
#include <gtest/gtest.h>
#include <map>
#include "tests/flicka_display/screen_probe.h"

using flicka_test::kBackground;
using flicka_test::ScreenProbe;

namespace {

// Rows count upwards from the bottom of the picture, in the order in which the decoders fill them.
struct Pixel {
    int row, column;
    uint8_t value;
};

struct CodeCase {
    const char* name;
    uint16_t width, height;
    std::vector<uint8_t> bytes;
    std::vector<Pixel> changed;  // every other picture pixel keeps the background
};

// Any pixel not listed must still be background, so a stray write fails a case as surely as a
// missing one. The first mismatch ends the comparison, since one wrong step usually shifts all
// that follows.
void expect_only(ScreenProbe& probe, const CodeCase& c) {
    std::map<std::pair<int, int>, uint8_t> want;
    for (const Pixel& p : c.changed) want[{p.row, p.column}] = p.value;
    // The picture and a margin of 4 pixels around it.
    for (int row = -4; row < c.height + 4; ++row)
        for (int x = -4; x < c.width + 4; ++x) {
            auto it = want.find({row, x});
            uint8_t expected = it == want.end() ? kBackground : it->second;
            // Negative rows lie below the picture on the screen, because the row is subtracted
            // from the bottom one.
            ASSERT_EQ(probe.at(probe.bottom() - row, probe.left() + x), expected)
                << c.name << ": picture row " << row << ", column " << x;
        }
}

class Rle8Codes : public testing::TestWithParam<CodeCase> {};

TEST_P(Rle8Codes, DrawOnlyTheirPixels) {
    const CodeCase& c = GetParam();
    ScreenProbe probe(true, c.width, c.height);
    probe.draw(flicka::draw_rle8, c.bytes);
    expect_only(probe, c);
}

// A pair is a count and a colour; a count of 0 starts an escape. In the dy1 delta case, two pixels
// leave the column at 2, the delta adds 1 to column and row, and the 6 lands at row 1, column 3.
// In the absolute run that passes the edge, a width of 4 leaves room for 2 and 3 after two pixels,
// and the 4 is discarded. A run or escape cut off by the end of the data draws just the pixels
// whose bytes are present.
INSTANTIATE_TEST_SUITE_P(
    Escapes, Rle8Codes,
    testing::Values(
        CodeCase{"end_of_bitmap_only", 8, 4, {0, 1}, {}},
        CodeCase{"encoded_run", 8, 4, {3, 7, 0, 1}, {{0, 0, 7}, {0, 1, 7}, {0, 2, 7}}},
        CodeCase{"absolute_even", 8, 4, {0, 4, 1, 2, 3, 4, 0, 1}, {{0, 0, 1}, {0, 1, 2}, {0, 2, 3}, {0, 3, 4}}},
        CodeCase{"absolute_odd_skips_its_pad", 8, 4, {0, 3, 1, 2, 3, 0xFF, 2, 9, 0, 1},
                 {{0, 0, 1}, {0, 1, 2}, {0, 2, 3}, {0, 3, 9}, {0, 4, 9}}},
        CodeCase{"end_of_line", 8, 4, {1, 5, 0, 0, 1, 6, 0, 1}, {{0, 0, 5}, {1, 0, 6}}},
        CodeCase{"delta_in_the_row", 8, 4, {1, 5, 0, 2, 5, 0, 1, 6, 0, 1}, {{0, 0, 5}, {0, 6, 6}}},
        CodeCase{"delta_dy1_from_the_current_column", 8, 4, {2, 5, 0, 2, 1, 1, 1, 6, 0, 1},
                 {{0, 0, 5}, {0, 1, 5}, {1, 3, 6}}},
        CodeCase{"delta_dy2_passes_a_row", 8, 4, {1, 5, 0, 2, 0, 2, 1, 6, 0, 1}, {{0, 0, 5}, {2, 1, 6}}},
        CodeCase{"delta_dy3_same_column", 8, 4, {1, 5, 0, 2, 0, 3, 1, 6}, {{0, 0, 5}, {3, 1, 6}}},
        CodeCase{"rows_end_after_height", 8, 2, {1, 5, 0, 0, 1, 6, 0, 0, 1, 7}, {{0, 0, 5}, {1, 0, 6}}},
        // Bad data: nothing lands outside the picture and nothing is read past the frame.
        CodeCase{"run_past_the_right_edge", 8, 4, {10, 7, 0, 1},
                 {{0, 0, 7}, {0, 1, 7}, {0, 2, 7}, {0, 3, 7}, {0, 4, 7}, {0, 5, 7}, {0, 6, 7}, {0, 7, 7}}},
        CodeCase{"absolute_past_the_right_edge", 4, 2, {2, 1, 0, 3, 2, 3, 4, 0},
                 {{0, 0, 1}, {0, 1, 1}, {0, 2, 2}, {0, 3, 3}}},
        CodeCase{"delta_past_the_right_edge", 8, 4, {0, 2, 250, 0, 1, 6, 0, 1}, {}},
        CodeCase{"delta_above_the_top", 8, 4, {0, 2, 0, 200, 1, 6}, {}},
        CodeCase{"data_end_before_height_rows", 8, 4, {1, 5, 0, 0}, {{0, 0, 5}}},
        CodeCase{"data_end_inside_a_run", 8, 4, {1, 5, 4}, {{0, 0, 5}}},
        CodeCase{"data_end_inside_an_absolute_run", 8, 4, {0, 6, 1, 2}, {{0, 0, 1}, {0, 1, 2}}},
        CodeCase{"data_end_inside_a_delta", 8, 4, {1, 5, 0, 2, 3}, {{0, 0, 5}}}),
    [](const testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

class Video1Codes : public testing::TestWithParam<CodeCase> {};

TEST_P(Video1Codes, DrawOnlyTheirPixels) {
    const CodeCase& c = GetParam();
    ScreenProbe probe(true, c.width, c.height);
    probe.draw(flicka::draw_video1, c.bytes);
    expect_only(probe, c);
}

// Turns a 4x4 table into a pixel list at the given corner; the first table row is the lowest on
// the screen.
std::vector<Pixel> block(int row0, int col0, const uint8_t (&rows)[4][4]) {
    std::vector<Pixel> out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out.push_back({row0 + i, col0 + j, rows[i][j]});
    return out;
}

// The column count may be below 4 for a block cut by the right edge; the height is a full block.
std::vector<Pixel> solid(int row0, int col0, uint8_t v, int columns = 4) {
    std::vector<Pixel> out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < columns; ++j) out.push_back({row0 + i, col0 + j, v});
    return out;
}

// Rows listed bottom first.
const uint8_t kTwoColour[4][4] = {{10, 11, 11, 11}, {10, 11, 11, 11}, {10, 11, 11, 11}, {11, 10, 11, 11}};
// The code word is 0x9000, with bits 12 and 15 set. A set bit takes the first colour of its
// quarter's pair and a clear bit the second, hence 14 and 16 in the top row and 11, 13, 15 and 17
// elsewhere.
const uint8_t kEightColour[4][4] = {{11, 11, 13, 13}, {11, 11, 13, 13}, {15, 15, 17, 17}, {14, 15, 17, 16}};

// Code words are stored low byte first. In the two-colour case 0x2111 has bits 0, 4, 8 and 13 set,
// and those four pixels get the first colour, 10. The word 0x8403 skips three blocks: in a picture
// two blocks wide, the next one is at row 4, column 4. A skip of zero ends the drawing, so the
// block after it does not appear. When some of the eight colours are missing, the block is left
// out whole, not drawn in part.
INSTANTIATE_TEST_SUITE_P(
    Blocks, Video1Codes,
    testing::Values(
        CodeCase{"two_colour_flags_bottom_up", 4, 4, {0x11, 0x21, 10, 11}, block(0, 0, kTwoColour)},
        CodeCase{"two_colour_zero_code_word", 4, 4, {0, 0, 7, 8}, solid(0, 0, 8)},
        CodeCase{"eight_colour_pairs_per_quarter", 4, 4, {0x00, 0x90, 10, 11, 12, 13, 14, 15, 16, 17},
                 block(0, 0, kEightColour)},
        CodeCase{"one_colour_80", 4, 4, {0x33, 0x80}, solid(0, 0, 0x33)},
        CodeCase{"one_colour_8f", 4, 4, {0x44, 0x8F}, solid(0, 0, 0x44)},
        CodeCase{"skip_then_block", 8, 4, {0x01, 0x84, 0x55, 0x80}, solid(0, 4, 0x55)},
        CodeCase{"skip_across_block_rows", 8, 8, {0x03, 0x84, 0x55, 0x80}, solid(4, 4, 0x55)},
        CodeCase{"skip_of_zero_passes_the_end", 8, 8, {0x00, 0x84, 0x55, 0x80}, {}},
        CodeCase{"blocks_end_after_the_top_row", 4, 4, {0x55, 0x80, 0x66, 0x80}, solid(0, 0, 0x55)},
        // Bad data.
        CodeCase{"colours_cut_off", 4, 4, {0x00, 0x90, 1, 2, 3}, {}},
        CodeCase{"half_a_code_word", 4, 4, {0x55}, {}},
        CodeCase{"block_past_the_right_edge", 6, 4, {0x55, 0x80, 0x66, 0x80},
                 [] {
                     auto p = solid(0, 0, 0x55);
                     // The picture is 6 wide, so two columns of the second block are inside it and
                     // the other two must not be drawn.
                     auto q = solid(0, 4, 0x66, 2);
                     p.insert(p.end(), q.begin(), q.end());
                     return p;
                 }()}),
    [](const testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

// The picture covers screen columns 238 to 401. The first window boundary, 65536 = 102 * 640 +
// 256, falls inside it, two pixels into block column 4, so the top row of that block is split
// between two windows.
TEST(Video1Window, PictureOf164x300CrossesWindowBoundariesInBlocks) {
    ScreenProbe probe(true, 164, 300);
    EXPECT_EQ(probe.left(), 238);
    // Every block one colour, numbered; blocks on the 64 KB boundaries included.
    std::vector<uint8_t> bytes;
    // 41 blocks across and 75 up. Numbering modulo 250 makes neighbours differ in both directions,
    // so a misplaced block is noticed.
    for (int b = 0; b < 41 * 75; ++b) bytes.insert(bytes.end(), {uint8_t(b % 250), 0x80});
    probe.draw(flicka::draw_video1, bytes);
    for (int br = 0; br < 75; ++br)
        for (int bc = 0; bc < 41; ++bc)
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    ASSERT_EQ(probe.at(probe.bottom() - br * 4 - i, probe.left() + bc * 4 + j),
                              uint8_t((br * 41 + bc) % 250));
}

}  // namespace
