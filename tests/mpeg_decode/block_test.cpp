/*
 * Decodes single blocks from hand-written bit strings and checks the coefficients, error flag and
 * console text. A Reader turns the bits into a stream and owns the context that reads it; picture
 * type, matrices, scale and DC predictor must be in that context before decoding. The table test
 * runs each case twice, first through decode_block and a dequantiser, then through the one-pass
 * form on a fresh Reader, and both must agree.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>
#include "mpeg/decode/reconstruct.h"
#include "mpeg/stream/bitreader.h"
#include "tests/mpeg_decode/bit_writer.h"
#include "tests/mpeg_stream/stream_harness.h"

namespace {

using Entries = std::vector<std::pair<int, int>>;  // (natural position, value)

struct Case {
    const char* name;
    std::string bits;
    // Components 0 to 3 are luminance and share one predictor, 4 is Cb and 5 is Cr.
    int comp, intra;
    int dc_pred;            // the predictor before the block
    int weight, quant_scale;  // every matrix entry, and the scale
    // On an error this holds what was read before it, and dequantised is not compared.
    Entries decoded;        // coef_list after decode_block
    Entries dequantised;    // after the dequantiser
    const char* out;
    int error;
};

// A context reading the given bits (then ones), in a picture of the given type.
struct Reader {
    static std::vector<uint8_t> stream(const std::string& bits) {
        decode_test::BitWriter w;
        w.bits(bits);
        w.bits("1111 1111");
        return w.finish();
    }
    Reader(const std::string& bits, int pict_type) : h(stream(bits)) {
        torvo::initbits(h.c);
        h.c.stream.stream_params.pict_type = int16_t(pict_type);
    }
    // Must stay declared before c, which is bound to h.c: members are initialised in this order. A
    // copied Reader would still refer to the context of the one it was copied from.
    torvo_test::StreamHarness h;
    torvo::Context& c = h.c;
};

// Keeps the order of decoding, so comparing two lists also checks the scan order.
Entries entries(const torvo::coef_list& l) {
    Entries e;
    for (int k = 0; k < l.ncoeff; ++k) e.emplace_back(l.coef_pos[k], l.coef_val[k]);
    return e;
}

TEST(Block, CoefficientListsAndDequantisation) {
    // Worked values: DC is multiplied by 8, 5 giving 40. Intra AC is 2 * level * scale * weight /
    // 16, and an even result moves one towards 0: level 2 at scale 2, weight 16 gives 8, then 7.
    // Non-intra adds the sign first: (2 * -1 - 1) * 8 * 16 / 16 = -24, then -23. Results are held
    // to -2048..2047. A run counts from the last position, so after DC run 62 reaches 63 and run
    // 63 would reach 64.
    const Case cases[] = {
        {"intra DC sum 0, no AC", "100 10", 0, 1, 0, 16, 8, {}, {}, "", 0},
        {"intra DC 5", "101 101 10", 0, 1, 0, 16, 8, {{0, 5}}, {{0, 40}}, "", 0},
        {"intra DC from the predictor", "00 1 10", 1, 1, 4, 16, 8, {{0, 5}}, {{0, 40}}, "", 0},
        {"intra chroma DC", "10 11 10", 4, 1, 0, 16, 8, {{0, 3}}, {{0, 24}}, "", 0},
        {"non-intra first 11", "11 10", 0, 0, 0, 16, 8, {{0, -1}}, {{0, -23}}, "", 0},
        {"intra AC level 1, weight 16, scale 1", "100 110 10", 0, 1, 0, 16, 1, {{1, 1}}, {{1, 1}}, "", 0},
        {"intra weight 1 stays 0", "100 110 10", 0, 1, 0, 1, 1, {{1, 1}}, {{1, 0}}, "", 0},
        {"zigzag order", "100 0110 0110 0100 0 10", 0, 1, 0, 16, 2, {{8, 1}, {9, 1}, {2, 2}},
         {{8, 3}, {9, 3}, {2, 7}}, "", 0},
        {"run 62 reaches position 63", "100 0000 01 111110 0000 0001 10", 0, 1, 0, 16, 1,
         {{63, 1}}, {{63, 1}}, "", 0},
        {"run 63 is out of bounds", "100 0000 01 111111 0000 0001", 0, 1, 0, 16, 1, {}, {},
         "DCT coeff index (i) out of bounds\n", 1},
        {"escape level 0 stays and prints a dot", "100 0000 01 000000 0000 0000 0000 0000 10", 0,
         1, 0, 16, 4, {{1, 0}}, {{1, 0}}, ".", 0},
        {"products saturate high", "100 0000 01 000000 0000 0000 1111 1111 10", 0, 1, 0, 255, 31,
         {{1, 255}}, {{1, 2047}}, "", 0},
        {"products saturate low", "11 0000 01 000000 1000 0000 0000 0001 10", 0, 0, 0, 255, 31,
         {{0, -1}, {1, -255}}, {{0, -1481}, {1, -2048}}, "", 0},
        {"short codes saturate both ways", "0010 0001 0 0010 0001 1 10", 0, 0, 0, 255, 31,
         {{0, 6}, {1, -6}}, {{0, 2047}, {1, -2048}}, "", 0},
        {"invalid DC code", "1111 111", 0, 1, 7, 16, 8, {}, {}, "Invalid Huffman code in DC lum. length\n", 1},
        {"invalid AC code", "100 0110 0000 0000 0000 1111", 0, 1, 0, 16, 8, {{8, 1}}, {{8, 1}},
         "invalid Huffman code in getAC()\n", 1},
    };
    for (const Case& k : cases) {
        Reader r(k.bits, k.intra ? 1 : 2);
        torvo::Context& c = r.c;
        auto& sp = c.stream.stream_params;
        for (int p = 0; p < 64; ++p)
            sp.intra_quantizer_matrix[p] = sp.non_intra_quantizer_matrix[p] = int16_t(k.weight);
        sp.quant_scale = int16_t(k.quant_scale);
        (k.comp < 4 ? c.decoder.dc_pred_y : k.comp == 4 ? c.decoder.dc_pred_cb : c.decoder.dc_pred_cr) =
            int16_t(k.dc_pred);
        torvo::decode_block(c, k.comp, k.intra);
        EXPECT_EQ(entries(c.decoder.coefs), k.decoded) << k.name;
        EXPECT_EQ(c.decoder.decode_error, k.error) << k.name;
        if (!k.error) {
            if (k.intra) torvo::dequant_intra(c);
            else torvo::dequant_non_intra(c);
            // The dequantiser works in place: the list checked above now holds the scaled values.
            EXPECT_EQ(entries(c.decoder.coefs), k.dequantised) << k.name;
        }
        EXPECT_EQ(r.h.console.out(), k.out) << k.name;

        // The one-pass form gives the same positions, transposed, with the values there in
        // the block (zeros elsewhere), the same error and messages.
        Reader one(k.bits, k.intra ? 1 : 2);
        // The first Reader has used up its bits, so the one-pass form needs its own stream, with
        // the same parameters and predictor.
        torvo::Context& c1 = one.c;
        c1.stream.stream_params = sp;
        (k.comp < 4 ? c1.decoder.dc_pred_y : k.comp == 4 ? c1.decoder.dc_pred_cb : c1.decoder.dc_pred_cr) =
            int16_t(k.dc_pred);
        int16_t placed[64] = {};
        torvo::coef_list l;
        torvo::decode_dequantised_block(c1, k.comp, k.intra, placed, l);
        EXPECT_EQ(c1.decoder.decode_error, k.error) << k.name;
        if (!k.error) {
            Entries got;
            int16_t want[64] = {};
            // Here coef_pos is already transposed; swapping row and column again restores the
            // natural position, as 8 to 1 and back. A coefficient scaled to 0 shows in this list
            // but not in the block, hence both comparisons.
            for (int n = 0; n < l.ncoeff; ++n)
                got.emplace_back(torvo::transposed(l.coef_pos[n]), placed[l.coef_pos[n]]);
            for (auto [pos, value] : k.dequantised) want[torvo::transposed(pos)] = int16_t(value);
            EXPECT_EQ(got, k.dequantised) << k.name;
            EXPECT_TRUE(std::equal(placed, placed + 64, want)) << k.name;
        }
        EXPECT_EQ(one.h.console.out(), k.out) << k.name;
    }
}

TEST(Block, InvalidDcLeavesThePredictor) {
    // No DC size code is all ones, so decoding stops before the predictor of component 5 is
    // updated.
    Reader r("1111 1111", 1);
    r.c.decoder.dc_pred_cr = 9;
    torvo::decode_block(r.c, 5, 1);
    EXPECT_EQ(r.c.decoder.decode_error, 1);
    EXPECT_EQ(r.c.decoder.dc_pred_cr, 9);
}

TEST(Block, DPictureBlocksCarryTheDcOnly) {
    // DC size 3, value 5, then the next bits belong to the next block: no end of block.
    Reader r("101 101 10", 4);
    torvo::decode_block(r.c, 0, 1);
    EXPECT_EQ(entries(r.c.decoder.coefs), (Entries{{0, 5}}));
    // Three bits of size and three of value. In another picture type the 10 that follows would be
    // read as the end of block, giving 8.
    EXPECT_EQ(torvo::bit_position(r.c), 6u);
}

}  // namespace
