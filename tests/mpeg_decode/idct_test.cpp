/*
 * Checks the inverse transform from coefficient list to pixels. init_idct fills the clip table and
 * basis images; idct_block then turns the list in c.decoder.coefs into 64 samples, through
 * sparse_idct for short lists and fast_idct for longer ones. The two paths round differently, so
 * expected values depend on the number of entries. The last test compares reconstruct_block, which
 * works from the per-block state in c.decoder.mb, with the result of idct_block stored or added.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>
#include "mpeg/decode/decode.h"
#include "mpeg/decode/reconstruct.h"
#include "pc/virtual_pc.h"
#include "tests/mpeg_decode/decode_support.h"

namespace {

using torvo::Context;

struct Idct : ::testing::Test {
    pc::VirtualPc machine{decode_test::headless()};
    Context c{machine};
    int16_t block[64] = {};

    void SetUp() override { torvo::init_idct(c); }

    // Replaces the whole list, since ncoeff restarts at 0. Positions are natural order, 8 * row +
    // column, and both numbers are narrowed to 16 bits.
    void list(std::initializer_list<std::pair<int, int>> entries) {
        auto& l = c.decoder.coefs;
        l.ncoeff = 0;
        for (auto [pos, val] : entries) {
            l.coef_pos[l.ncoeff] = int16_t(pos);
            l.coef_val[l.ncoeff] = int16_t(val);
            ++l.ncoeff;
        }
    }
    std::vector<int> row(int r) const { return std::vector<int>(block + 8 * r, block + 8 * r + 8); }
};

TEST_F(Idct, TablesHoldTheClampAndTheBasisImages) {
    const auto& d = c.decoder;
    // Index 512 stands for sample value 0, so index 512 - 257 is sample -257 and clamps to -256.
    EXPECT_EQ(d.idct_clip_table[0], -256);
    EXPECT_EQ(d.idct_clip_table[512 - 257], -256);
    EXPECT_EQ(d.idct_clip_table[512 - 256], -256);
    EXPECT_EQ(d.idct_clip_table[512 + 100], 100);
    EXPECT_EQ(d.idct_clip_table[512 + 255], 255);
    EXPECT_EQ(d.idct_clip_table[1023], 255);
    // Basis images are scaled by 65536 and a DC coefficient contributes an eighth of its value to
    // each sample: 65536 / 8 = 8192.
    for (int n = 0; n < 64; ++n) EXPECT_EQ(d.basis_images[0][n], 8192);
    std::vector<int> first(d.basis_images[1], d.basis_images[1] + 8);
    EXPECT_EQ(first, (std::vector<int>{11363, 9633, 6436, 2260, -2260, -6436, -9633, -11363}));
    int lo = 0, hi = 0;
    for (auto& image : d.basis_images)
        for (int16_t v : image) lo = std::min<int>(lo, v), hi = std::max<int>(hi, v);
    EXPECT_EQ(lo, -15760);
    EXPECT_EQ(hi, 15760);
}

struct SparseCase {
    std::vector<std::pair<int, int>> entries;
    int row;
    std::vector<int> expected;  // the first entries of that row
};

TEST_F(Idct, SparseExamples) {
    // Each contribution is rounded by itself, halves upward, then the sum is clipped: -12 gives
    // -1.5, stored as -1, and 20 gives 2.5, stored as 3. With {0, 40} and {1, -7} the first sample
    // is 5 + round(-1.21) = 4. For the pair of 2000s, the fourth sample is 69 + 96 = 165, while
    // the first, 347 + 481, clips to 255.
    const SparseCase cases[] = {
        {{}, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {{{0, 40}}, 5, {5, 5, 5, 5, 5, 5, 5, 5}},
        {{{0, -12}}, 7, {-1, -1, -1, -1, -1, -1, -1, -1}},
        {{{0, 20}}, 0, {3, 3, 3, 3, 3, 3, 3, 3}},
        {{{1, 100}}, 0, {17, 15, 10, 3, -3, -10, -15, -17}},
        {{{1, 100}}, 6, {17, 15, 10, 3, -3, -10, -15, -17}},
        {{{0, 40}, {1, -7}}, 0, {4, 4, 4, 5, 5, 6, 6, 6}},
        {{{1, 2000}, {9, 2000}}, 0, {255, 255, 255, 165}},
        // Far outside the stream's range: sums beyond the clip table clamp as it does.
        {{{1, 30000}, {9, 30000}}, 0, {255, 255}},
        {{{1, -30000}, {9, -30000}}, 0, {-256, -256}},
    };
    for (const auto& k : cases) {
        auto& l = c.decoder.coefs;
        l.ncoeff = 0;
        for (auto [pos, val] : k.entries) {
            l.coef_pos[l.ncoeff] = int16_t(pos);
            l.coef_val[l.ncoeff++] = int16_t(val);
        }
        // Stale values make a sample that the transform fails to write visible, even for the empty
        // list.
        std::fill(std::begin(block), std::end(block), 99);
        torvo::idct_block(c.decoder, block);
        auto got = row(k.row);
        // Some cases give only the leading samples of the row, so the rest is dropped before
        // comparing.
        got.resize(k.expected.size());
        EXPECT_EQ(got, k.expected) << "entries " << k.entries.size() << " row " << k.row;
    }
}

TEST_F(Idct, SparseSamplesAreTheClippedSumOfRoundedContributions) {
    // Random positions and values over the whole 16-bit range, one and two entries.
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, int(seed >> 8); };
    for (int trial = 0; trial < 2000; ++trial) {
        const int n = 1 + trial % 2;
        // The first position is 1 to 63, so a one-entry list is never a lone DC. The second may be
        // 0 or repeat the first, in which case both contributions add.
        const int pos[2] = {1 + next() % 63, next() % 64};
        const int val[2] = {int(int16_t(next())), int(int16_t(next()))};
        list(n == 1 ? std::initializer_list<std::pair<int, int>>{{pos[0], val[0]}}
                    : std::initializer_list<std::pair<int, int>>{{pos[0], val[0]}, {pos[1], val[1]}});
        torvo::sparse_idct(c.decoder, block);
        for (int s = 0; s < 64; ++s) {
            int t = 0;
            // Rounding happens per entry, before the sum; rounding the sum once would differ in
            // some samples. The largest product, 32768 * 15760, still fits in 32 bits.
            for (int k = 0; k < n; ++k) t += (val[k] * c.decoder.basis_images[pos[k]][s] + 32768) >> 16;
            ASSERT_EQ(block[s], std::clamp(t, -256, 255)) << "trial " << trial << " sample " << s;
        }
    }
}

TEST_F(Idct, ThreeEntriesGoThroughTheFastTransform) {
    list({{0, 80}, {1, 30}, {8, -20}});
    std::fill(std::begin(block), std::end(block), 99);
    torvo::idct_block(c.decoder, block);
    // The first sample is exactly 10 + 5.20 - 3.47 = 11.73. Rounding each contribution, as the
    // sparse path does, would give 10 + 5 - 3 = 12, so the 11 also shows which path ran.
    EXPECT_EQ(row(0), (std::vector<int>{11, 11, 9, 7, 5, 3, 2, 1}));
    EXPECT_EQ(row(7), (std::vector<int>{19, 18, 16, 15, 13, 11, 9, 8}));
}

TEST_F(Idct, FastTransformRoundsExactHalvesDown) {
    // The final step is (y + 3) >> 3: 12 gives 15 >> 3 = 1 and -12 gives -9 >> 3 = -2, whereas the
    // sparse path rounds 1.5 and -1.5 up to 2 and -1.
    for (auto [dc, expected] : {std::pair{12, 1}, {-12, -2}, {0, 0}, {8, 1}}) {
        std::fill(std::begin(block), std::end(block), 0);
        block[0] = int16_t(dc);
        torvo::fast_idct(block);
        for (int n = 0; n < 64; ++n) ASSERT_EQ(block[n], expected) << "dc " << dc << " sample " << n;
    }
}

TEST_F(Idct, FastTransformStaysCloseToTheExactTransform) {
    // A dense block inside the stream's range. The high halves of the products round down,
    // so errors add up in one direction; a wrong constant or output order is far outside this.
    int16_t coef[64];
    // The first row reaches up to 600 in magnitude and the other rows up to 90.
    for (int p = 0; p < 64; ++p) coef[p] = int16_t(((p * 37) % 61 - 30) * (p < 8 ? 20 : 3));
    std::copy(coef, coef + 64, block);
    torvo::fast_idct(block);
    const auto& d = c.decoder;
    double total = 0;
    for (int n = 0; n < 64; ++n) {
        double exact = 0;
        // Dividing in floating point, without rounding each entry, makes the basis images serve as
        // the exact reference.
        for (int p = 0; p < 64; ++p) exact += coef[p] * d.basis_images[p][n] / 65536.0;
        EXPECT_NEAR(block[n], exact, 4.5) << "sample " << n;
        total += std::abs(block[n] - exact);
    }
    EXPECT_LT(total / 64, 1.5);
}

TEST_F(Idct, ReconstructedBlocksAreTheTransformStoredOrAdded) {
    // Every kind of block reconstruct_block tells apart (none, a lone DC, one or two other
    // coefficients, more), at the ends of the range, against the list's transform put or
    // added: the pixels, and the block left all zeros.
    struct Kind {
        std::vector<std::pair<int, int>> entries;  // natural position, value
    };
    const Kind kinds[] = {
        {{}},
        {{{0, 2047}}},
        {{{0, -2048}}},
        {{{0, 4}}},
        {{{0, -5}}},
        {{{9, 2047}}},
        {{{0, 0}, {63, -7}}},
        {{{1, -2048}, {8, 2047}}},
        {{{0, 100}, {1, 2047}, {8, -2048}}},
        {{{0, -800}, {5, 300}, {18, -77}, {63, 1}, {42, 2047}}},
    };
    auto& d = c.decoder;
    // Set by hand because init_frame_stores is not called here; it determines the row pitch, 16
    // for luma and 8 for chroma.
    d.coded_width = 16;
    uint32_t seed = 99;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, int(seed >> 16); };
    for (const Kind& k : kinds) {
        for (int b : {0, 4}) {
            for (bool intra : {true, false}) {
                const int stride = b < 4 ? 16 : 8;
                uint8_t got[8 * 16], want[8 * 16];
                // Both buffers start with the same random pixels, so the non-intra case has a
                // prediction to add to. For luma, columns 8 to 15 also show whether anything
                // beside the block was written.
                for (int n = 0; n < 8 * 16; ++n) got[n] = want[n] = uint8_t(next());
                auto& placed = d.mb[b];
                d.coefs.ncoeff = placed.coefs.ncoeff = 0;
                for (auto [pos, val] : k.entries) {
                    d.coefs.coef_pos[d.coefs.ncoeff] = int16_t(pos);
                    d.coefs.coef_val[d.coefs.ncoeff++] = int16_t(val);
                    // The same coefficients go in twice: natural order with values in the list for
                    // idct_block, and transposed positions with the values in a separate 64-entry
                    // array for reconstruct_block.
                    placed.coefs.coef_pos[placed.coefs.ncoeff++] = int16_t(torvo::transposed(pos));
                    placed.values[torvo::transposed(pos)] = int16_t(val);
                }
                torvo::idct_block(d, block);
                if (intra) torvo::put_block(d, block, want, b < 4 ? 1 : 2);
                else torvo::add_residual(d, block, want, b < 4 ? 1 : 2);
                torvo::reconstruct_block(d, b, got, intra);
                const std::string what = "entries " + std::to_string(k.entries.size()) + " block " +
                                         std::to_string(b) + (intra ? " intra" : " non-intra");
                EXPECT_TRUE(std::equal(got, got + 8 * stride, want)) << what;
                // Only the listed positions are written for each kind, so a value left behind here
                // would leak into the next block decoded in this slot.
                EXPECT_TRUE(std::all_of(placed.values, placed.values + 64, [](int16_t v) { return v == 0; }))
                    << what;
            }
        }
    }
}

}  // namespace
