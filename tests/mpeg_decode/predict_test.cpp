#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include "mpeg/decode/reconstruct.h"
#include "pc/virtual_pc.h"

namespace {

using torvo::DecoderState;

// Two 32x32 pictures (luma 32x32, chroma 16x16) with distinct sample patterns.
struct Predict : ::testing::Test {
    DecoderState d;
    std::vector<uint8_t> forw = std::vector<uint8_t>(32 * 32 + 2 * 16 * 16);
    std::vector<uint8_t> back = std::vector<uint8_t>(32 * 32 + 2 * 16 * 16);
    int16_t block[64] = {};

    void SetUp() override {
        d.coded_width = d.coded_height = 32;
        for (size_t i = 0; i < forw.size(); ++i) {
            forw[i] = uint8_t((i * 7 + (i / 32) * 3) & 0xFF);
            back[i] = uint8_t((i * 13 + 100) & 0xFF);
        }
        d.old_ref = {forw.data(), forw.data() + 1024, forw.data() + 1024 + 256};
        d.new_ref = {back.data(), back.data() + 1024, back.data() + 1024 + 256};
    }
    static int at(const std::vector<uint8_t>& p, int offset, int stride, int x, int y) {
        return p[size_t(offset + y * stride + x)];
    }
    // One direction's interpolated sample at half-pel vector (h, v) from (bx + k, by + r).
    static int one(const std::vector<uint8_t>& p, int offset, int stride, int size, int bx, int by,
                   int h, int v, int k, int r) {
        auto s = [&](int x, int y) {
            return at(p, offset, stride, std::clamp(x, 0, size - 1), std::clamp(y, 0, size - 1));
        };
        int x = bx + k + (h >> 1), y = by + r + (v >> 1);
        if ((h & 1) && (v & 1)) return (s(x, y) + s(x + 1, y) + s(x, y + 1) + s(x + 1, y + 1) + 2) >> 2;
        if (h & 1) return (s(x, y) + s(x + 1, y) + 1) >> 1;
        if (v & 1) return (s(x, y) + s(x, y + 1) + 1) >> 1;
        return s(x, y);
    }
};

TEST_F(Predict, EveryHalfPelCombinationOfOneAndTwoSources) {
    // Vectors chosen to give each half flag combination; forward, backward and both. On
    // the fixture's patterns, then on pseudo-random samples, which give every way the
    // averages of averages can round.
    const int vecs[4][2] = {{2, 4}, {3, -2}, {-4, 5}, {-3, -5}};
    for (int picture = 0; picture < 2; ++picture) {
        if (picture == 1) {
            uint32_t seed = 12345;
            for (size_t i = 0; i < forw.size(); ++i) {
                seed = seed * 1103515245u + 12345u, forw[i] = uint8_t(seed >> 16);
                seed = seed * 1103515245u + 12345u, back[i] = uint8_t(seed >> 16);
            }
        }
        for (int use = 1; use <= 3; ++use)
            for (auto& f : vecs)
                for (auto& b : vecs) {
                    std::fill(std::begin(block), std::end(block), 10);
                    torvo::form_prediction(d, block, 0, 8, 16, f[0], f[1], b[0], b[1], use & 1, use >> 1);
                    for (int r = 0; r < 8; ++r)
                        for (int k = 0; k < 8; ++k) {
                            int pf = one(forw, 0, 32, 32, 8, 16, f[0], f[1], k, r);
                            int pb = one(back, 0, 32, 32, 8, 16, b[0], b[1], k, r);
                            int p = use == 3 ? (pf + pb + 1) >> 1 : use == 1 ? pf : pb;
                            ASSERT_EQ(block[8 * r + k], 10 + p - 128)
                                << "picture " << picture << " use " << use << " f " << f[0] << "," << f[1] << " b "
                                << b[0] << "," << b[1] << " at " << r << "," << k;
                        }
                }
    }
}

TEST_F(Predict, ChromaHalvesTheVectorTowardZero) {
    struct Case {
        int h, v;
    };
    // -3 -> -1 (half a sample left), 5 -> 2 (one whole sample), 3 -> 1, -1 -> 0.
    for (Case k : {Case{-3, 5}, Case{3, -1}, Case{6, -6}}) {
        for (int comp = 1; comp <= 2; ++comp) {
            std::fill(std::begin(block), std::end(block), 0);
            torvo::form_prediction(d, block, comp, 4, 8, k.h, k.v, 0, 0, 1, 0);
            int offset = comp == 1 ? 1024 : 1280;
            for (int r = 0; r < 8; ++r)
                for (int x = 0; x < 8; ++x)
                    ASSERT_EQ(block[8 * r + x],
                              one(forw, offset, 16, 16, 4, 8, k.h / 2, k.v / 2, x, r) - 128)
                        << k.h << "," << k.v << " comp " << comp;
        }
    }
}

TEST_F(Predict, RoundingCases) {
    // Both halves of 1, 2, 2, 2 give 2; averages of 10 and 13 give 12, of 255 and 255 give 255.
    std::fill(forw.begin(), forw.end(), 2);
    forw[0] = 1;
    torvo::form_prediction(d, block, 0, 0, 0, 1, 1, 0, 0, 1, 0);
    EXPECT_EQ(block[0], 2 - 128);
    std::fill(forw.begin(), forw.end(), 10);
    std::fill(back.begin(), back.end(), 13);
    std::fill(std::begin(block), std::end(block), 0);
    torvo::form_prediction(d, block, 0, 0, 0, 0, 0, 0, 0, 1, 1);
    EXPECT_EQ(block[0], 12 - 128);
    std::fill(forw.begin(), forw.end(), 255);
    std::fill(back.begin(), back.end(), 255);
    std::fill(std::begin(block), std::end(block), 0);
    torvo::form_prediction(d, block, 0, 8, 8, 1, 1, -1, 1, 1, 1);
    EXPECT_EQ(block[63], 127);
}

TEST_F(Predict, VectorsOutsideThePlaneRepeatTheEdgeSamples) {
    const int vecs[][2] = {{-40, 0}, {0, -40}, {60, 61}, {-1000, 1000}, {31, 0}, {0, 33}, {-17, -17}};
    for (auto& v : vecs) {
        std::fill(std::begin(block), std::end(block), 0);
        torvo::form_prediction(d, block, 0, 16, 16, v[0], v[1], 0, 0, 1, 0);
        for (int r = 0; r < 8; ++r)
            for (int k = 0; k < 8; ++k)
                ASSERT_EQ(block[8 * r + k], one(forw, 0, 32, 32, 16, 16, v[0], v[1], k, r) - 128)
                    << v[0] << "," << v[1];
    }
}

TEST_F(Predict, StoredPredictionWithItsResidualIsThePredictionAddedAndStored) {
    // Every half-pel combination, one and two sources, luma and chroma, inside and past
    // the plane's edges.
    const int vecs[][2] = {{2, 4}, {3, -2}, {-4, 5}, {-3, -5}, {-61, 7}, {45, 63}};
    std::vector<uint8_t> rows(16 * 32 * 3);
    d.row_buf_y = rows.data();
    for (int comp = 0; comp <= 2; ++comp)
        for (int use = 0; use <= 3; ++use)
            for (auto& f : vecs)
                for (auto& b : vecs) {
                    const int stride = comp ? 16 : 32, bx = comp ? 8 : 16, by = 8;
                    // Without a residual, and with one that drives samples past both ends.
                    for (int residual : {0, 1}) {
                        int16_t coded[64];
                        for (int n = 0; n < 64; ++n) coded[n] = int16_t(residual * ((n * 37) % 601 - 300));
                        std::copy(std::begin(coded), std::end(coded), std::begin(block));
                        torvo::form_prediction(d, block, comp, bx, by, f[0], f[1], b[0], b[1], use & 1, use >> 1);
                        uint8_t want[16 * 32], got[16 * 32];
                        torvo::put_block(d, block, want, comp ? 2 : 1);
                        torvo::store_prediction(d, got, stride, comp, bx, by, f[0], f[1], b[0], b[1], use & 1,
                                                use >> 1);
                        if (residual) torvo::add_residual(d, coded, got, comp ? 2 : 1);
                        for (int r = 0; r < 8; ++r)
                            for (int k = 0; k < 8; ++k)
                                ASSERT_EQ(got[r * stride + k], want[r * stride + k])
                                    << "comp " << comp << " use " << use << " f " << f[0] << "," << f[1]
                                    << " b " << b[0] << "," << b[1] << " residual " << residual << " at " << r
                                    << "," << k;
                    }
                }
}

TEST_F(Predict, LumaOfAMacroblockIsItsFourStoredPredictions) {
    struct Case {
        int hf, vf, hb, vb, use_forw, use_back;
        bool stored;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 1, 0, true},    {4, -6, 0, 0, 1, 0, true},  {0, 0, -8, -10, 0, 1, true},  // whole
        {3, 0, 0, 0, 1, 0, true},    {0, 0, 0, -1, 0, 1, true},  {-3, -5, 0, 0, 1, 0, true},   // halves
        {2, -2, 1, -3, 1, 1, true},  {-5, -1, 3, -3, 1, 1, true}, {0, 0, 0, 0, 0, 0, true},     // two, none
        {-18, 0, 0, 0, 1, 0, false}, {0, 2, 0, 0, 1, 0, false},  {1, 0, 0, 0, 1, 0, true},     // edges
        {0, 0, 17, 0, 1, 1, false},  {0, -32, 0, 0, 1, 0, true}, {0, -33, 0, 0, 1, 0, false},
    };
    for (const Case& k : cases) {
        uint8_t want[16 * 32] = {}, got[16 * 32] = {};
        for (int b = 0; b < 4; ++b)
            torvo::store_prediction(d, want + 8 * 32 * (b >> 1) + 8 * (b & 1), 32, 0, 8 + 8 * (b & 1),
                                    16 + 8 * (b >> 1), k.hf, k.vf, k.hb, k.vb, k.use_forw, k.use_back);
        bool stored = torvo::store_luma_prediction(d, got + 8, 8, 16, k.hf, k.vf, k.hb, k.vb, k.use_forw,
                                                   k.use_back);
        ASSERT_EQ(stored, k.stored) << k.hf << "," << k.vf << " " << k.hb << "," << k.vb;
        if (!stored) continue;
        for (int r = 0; r < 16; ++r)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(got[r * 32 + 8 + x], want[r * 32 + x])
                    << k.hf << "," << k.vf << " " << k.hb << "," << k.vb << " at " << r << "," << x;
    }
}

// Both chroma blocks of a macroblock at once, for every pair of vectors of a small set:
// the same pixels as store_prediction block by block wherever both areas lie inside the
// 16x16 chroma planes, and nothing stored where one reaches past an edge.
TEST_F(Predict, ChromaOfAMacroblockIsItsTwoStoredPredictions) {
    const int vecs[][2] = {{0, 0}, {3, -5}, {-7, 2}, {6, 6}, {-17, 0}, {1, -31}, {14, 0}, {0, 15}};
    int stored_count = 0, refused = 0;
    for (int use = 0; use <= 3; ++use)
        for (auto& f : vecs)
            for (auto& b : vecs) {
                uint8_t want[2][8 * 16] = {}, got[2][8 * 16] = {};
                for (int comp = 1; comp <= 2; ++comp)
                    torvo::store_prediction(d, want[comp - 1] + 4, 16, comp, 4, 8, f[0], f[1], b[0], b[1], use & 1,
                                            use >> 1);
                bool stored = torvo::store_chroma_prediction(d, got[0] + 4, got[1] + 4, 8, 16, f[0], f[1], b[0],
                                                             b[1], use & 1, use >> 1);
                (stored ? stored_count : refused)++;
                if (!stored) continue;
                for (int k = 0; k < 2; ++k)
                    for (int i = 0; i < 8 * 16; ++i)
                        ASSERT_EQ(got[k][i], want[k][i]) << "use " << use << " f " << f[0] << "," << f[1] << " b "
                                                         << b[0] << "," << b[1] << " comp " << k + 1 << " at " << i;
            }
    EXPECT_GT(stored_count, 0);
    EXPECT_GT(refused, 0);
}

// A run of skipped macroblocks predicted in one go: the pixels of each macroblock
// predicted alone, whether the run's areas lie inside the planes, reach past an edge for
// one of its macroblocks, or for both.
TEST_F(Predict, ARunOfMacroblocksIsEachOnePredictedAlone) {
    const int vecs[][2] = {{0, 0}, {4, -6}, {3, 0}, {-3, -5}, {-2, 0}, {2, 0}, {0, 3}, {-17, 1}};
    for (int use = 0; use <= 3; ++use)
        for (auto& f : vecs)
            for (auto& b : vecs) {
                d.h_forw = int16_t(f[0]), d.v_forw = int16_t(f[1]), d.h_back = int16_t(b[0]), d.v_back = int16_t(b[1]);
                // Luma 32 samples a row, chroma 16: the run is the row of two macroblocks at y 16.
                uint8_t want[32 * 16 + 2 * 16 * 8] = {}, got[32 * 16 + 2 * 16 * 8] = {};
                auto places = [](uint8_t* p, int j, uint8_t* dst[6]) {
                    uint8_t *y = p + 16 * j, *cb = p + 32 * 16 + 8 * j, *cr = p + 32 * 16 + 16 * 8 + 8 * j;
                    uint8_t* const all[6] = {y, y + 8, y + 8 * 32, y + 8 * 32 + 8, cb, cr};
                    std::copy(all, all + 6, dst);
                };
                uint8_t* dst[6];
                for (int j = 0; j < 2; ++j) {
                    places(want, j, dst);
                    torvo::store_macroblock_prediction(d, dst, 16 * j, 16, use);
                }
                places(got, 0, dst);
                torvo::store_macroblock_prediction(d, dst, 0, 16, use, 2);
                for (size_t i = 0; i < sizeof got; ++i)
                    ASSERT_EQ(got[i], want[i]) << "use " << use << " f " << f[0] << "," << f[1] << " b " << b[0]
                                               << "," << b[1] << " at " << i;
            }
}

// Every macroblock and run of a 48x32 picture, from each direction and both, with vectors
// that reach each plane's edges and past them: the pixels of its blocks predicted one by
// one, and nothing stored beside the run. Each plane has a buffer of its own, just large
// enough, so that a read past one is a fault under the sanitizers.
TEST(MacroblockPrediction, IsItsBlocksPredictedOneByOneForEveryVectorNearTheEdges) {
    const int width = 48, height = 32;
    std::vector<uint8_t> planes[2][3];
    uint32_t seed = 7;
    DecoderState d;
    d.coded_width = width, d.coded_height = height;
    for (int ref = 0; ref < 2; ++ref) {
        for (int comp = 0; comp < 3; ++comp) {
            planes[ref][comp].resize(comp ? width * height / 4 : width * height);
            for (uint8_t& sample : planes[ref][comp]) seed = seed * 1103515245u + 12345u, sample = uint8_t(seed >> 16);
        }
        (ref ? d.new_ref : d.old_ref) = {planes[ref][0].data(), planes[ref][1].data(), planes[ref][2].data()};
    }
    // Vectors (half samples) for one direction: each component within 4 of where, for one
    // macroblock or run or another, an area comes to reach past an edge (0, 32 or 64 either
    // way), so every whole and half position on each side; for the second of two
    // directions, a few that reach the edges.
    std::vector<int> near;
    for (int edge = -64; edge <= 64; edge += 32)
        for (int k = -4; k <= 4; ++k) near.push_back(edge + k);
    std::vector<std::pair<int, int>> one, other;
    for (int h : near)
        for (int v : near) one.emplace_back(h, v);
    for (int h : {-33, 0, 34})
        for (int v : {-1, 33}) other.emplace_back(h, v);
    // A run's rows: luma 48 samples long, then the two chroma planes' 24.
    uint8_t want[48 * 16 + 2 * 24 * 8], got[sizeof want];
    auto places = [&](uint8_t* p, int x, uint8_t* dst[6]) {
        uint8_t *y = p + x, *cb = p + 48 * 16 + x / 2, *cr = cb + 24 * 8;
        uint8_t* const all[6] = {y, y + 8, y + 8 * 48, y + 8 * 48 + 8, cb, cr};
        std::copy(all, all + 6, dst);
    };
    int predicted = 0;
    for (int use = 0; use <= 3; ++use)
        for (const auto& [hf, vf] : one)
            for (const auto& [hb, vb] : use == 3 ? other : std::vector<std::pair<int, int>>{{0, 0}}) {
                // One direction's vector serves either direction.
                const int h_forw = use == 2 ? 0 : hf, v_forw = use == 2 ? 0 : vf;
                const int h_back = use == 2 ? hf : hb, v_back = use == 2 ? vf : vb;
                d.h_forw = int16_t(h_forw), d.v_forw = int16_t(v_forw);
                d.h_back = int16_t(h_back), d.v_back = int16_t(v_back);
                // Two directions: fewer forward vectors, still every position at each edge.
                if (use == 3 && (hf + 2 * vf) % 5 != 0) continue;
                for (int y = 0; y < height; y += 16)
                    for (int x = 0; x < width; x += 16)
                        for (int count = 1; x + 16 * count <= width; ++count) {
                            std::fill(std::begin(want), std::end(want), uint8_t(0x5A));
                            std::fill(std::begin(got), std::end(got), uint8_t(0x5A));
                            uint8_t* dst[6];
                            for (int j = 0; j < count; ++j) {
                                places(want, x + 16 * j, dst);
                                for (int b = 0; b < 6; ++b) {
                                    const int comp = b < 4 ? 0 : b - 3, mx = x + 16 * j;
                                    const int bx = comp ? mx / 2 : mx + 8 * (b & 1);
                                    const int by = comp ? y / 2 : y + 8 * (b >> 1);
                                    torvo::store_prediction(d, dst[b], comp ? 24 : 48, comp, bx, by, h_forw, v_forw,
                                                            h_back, v_back, use & 1, use >> 1);
                                }
                            }
                            places(got, x, dst);
                            torvo::store_macroblock_prediction(d, dst, x, y, use, count);
                            ++predicted;
                            const auto diff = std::mismatch(std::begin(got), std::end(got), std::begin(want));
                            ASSERT_EQ(diff.first, std::end(got))
                                << "use " << use << " forw " << h_forw << "," << v_forw << " back " << h_back << ","
                                << v_back << " at " << x << "," << y << " count " << count << " byte "
                                << diff.first - std::begin(got);
                        }
            }
    EXPECT_GT(predicted, 0);
}

TEST_F(Predict, NeitherDirectionCopiesFromTheForwardReference) {
    torvo::form_prediction(d, block, 0, 8, 8, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(block[9], at(forw, 0, 32, 9, 9) - 128);
}

TEST(MotionVector, ReconstructionWrapsAndScalesFullPel) {
    struct Case {
        int pred, r_size, code, residual, full, new_pred, vector;
    };
    const Case cases[] = {
        {15, 0, 2, 0, 0, -15, -15},   // 17 >= 16 wraps to -15
        {-30, 1, -3, 1, 0, 28, 28},   // -36 < -32 wraps to 28
        {0, 0, 3, 0, 1, 3, 6},        // full pel: doubled
        {5, 0, 0, 0, 0, 5, 5},        // code 0 keeps the predictor
        {-16, 0, -1, 0, 0, 15, 15},   // -17 wraps to 15
        {0, 2, 16, 3, 0, -64, -64},   // 0 + 60 + 3 + 1 = 64 >= 64 wraps to -64
    };
    for (const Case& k : cases) {
        int16_t pred = int16_t(k.pred);
        int16_t v = torvo::recon_motion_vector(pred, k.r_size, k.code, k.residual, k.full);
        EXPECT_EQ(pred, k.new_pred) << k.pred << " " << k.code;
        EXPECT_EQ(v, k.vector) << k.pred << " " << k.code;
    }
}

}  // namespace
