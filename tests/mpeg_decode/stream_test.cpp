// Whole streams written with the test bit writer: picture kinds, skipped macroblocks,
// full-pel vectors, display order, and the loop's recovery from damaged slices.
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include "tests/mpeg_decode/bit_writer.h"
#include "tests/mpeg_decode/decode_harness.h"

namespace {

using decode_test::BitWriter;
using decode_test::DecodedRun;
using decode_test::decode_stream;
using decode_test::DecodeOptions;

constexpr int W = 48, H = 32;  // 3 x 2 macroblocks

// Writes intra macroblocks whose blocks are flat: every luma sample of the macroblock is
// `value`, chroma mid grey; keeps the DC predictors as the decoder does.
struct Writer : BitWriter {
    int pred_y = 0, pred_cb = 0, pred_cr = 0;

    void start(int type, int forw_f_code = 1, int full_forw = 0, int back_f_code = 1) {
        picture(type, 0, forw_f_code, full_forw, back_f_code);
    }
    void new_slice(int vertical_position, int quant_scale = 8) {
        slice(vertical_position, quant_scale);
        pred_y = pred_cb = pred_cr = 0;
    }
    // type_bits: the macroblock type code of an intra macroblock in this picture type.
    void intra(int inc, const char* type_bits, int value, bool d_picture = false) {
        mba_inc(inc);
        bits(type_bits);
        for (int b = 0; b < 6; ++b) {
            int& pred = b < 4 ? pred_y : b == 4 ? pred_cb : pred_cr;
            int level = b < 4 ? value - 128 : 0;
            dc(level - pred, b < 4);
            pred = level;
            if (!d_picture) end_of_block();
        }
        if (d_picture) bits("1");  // end_of_macroblock
    }
    // A predicted macroblock without coded blocks; the DC predictors restart.
    void predicted(int inc, const char* type_bits) {
        mba_inc(inc);
        bits(type_bits);
        pred_y = pred_cb = pred_cr = 0;
    }
    // A predicted macroblock with one vector: differences from the predictors.
    void vector_mb(int inc, const char* type_bits, int dh, int dv, int r_size = 0) {
        predicted(inc, type_bits);
        motion(dh, r_size);
        motion(dv, r_size);
    }
    // An I picture of flat macroblocks, one value each (row by row), in one slice.
    void intra_picture(const std::vector<int>& values) {
        start(1);
        new_slice(1);
        for (int v : values) intra(1, "1", v);
    }
    void intra_picture(int value) { intra_picture(std::vector<int>(6, value)); }
};

// An anchor of six distinct flat macroblocks for the predicted pictures to refer to.
const std::vector<int> kRef = {10, 20, 30, 40, 50, 60};

std::vector<uint8_t> flat(int value) { return std::vector<uint8_t>(W * H, uint8_t(value)); }

// The luma a picture of per-macroblock values shows.
std::vector<uint8_t> blocks(const std::vector<int>& mb) {
    std::vector<uint8_t> p(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) p[size_t(y * W + x)] = uint8_t(mb[size_t((y / 16) * 3 + x / 16)]);
    return p;
}

// That picture moved by (dx, dy) whole samples, the edges repeated.
std::vector<uint8_t> shifted(const std::vector<uint8_t>& src, int dx, int dy) {
    std::vector<uint8_t> p(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            p[size_t(y * W + x)] =
                src[size_t(std::clamp(y + dy, 0, H - 1) * W + std::clamp(x + dx, 0, W - 1))];
    return p;
}

DecodedRun decode(Writer& w, DecodeOptions o = {}) {
    w.sequence_end();
    return decode_stream(w.finish(), o);
}

TEST(Streams, IntraAndDPictures) {
    Writer w;
    w.sequence_header(W, H);
    w.gop();
    w.start(1);
    w.new_slice(1);
    const int values[6] = {16, 80, 128, 200, 235, 0};
    for (int v : values) w.intra(1, "1", v);
    w.start(4);
    w.new_slice(1);
    for (int v : values) w.intra(1, "1", 255 - v, true);
    auto run = decode(w);
    ASSERT_FALSE(run.fatal) << run.fatal_message;
    ASSERT_EQ(run.pictures.size(), 2u);
    EXPECT_EQ(run.pictures[0], blocks({16, 80, 128, 200, 235, 0}));
    EXPECT_EQ(run.pictures[1], blocks({239, 175, 127, 55, 20, 255}));
    EXPECT_EQ(run.out, "");
}

TEST(Streams, PicturesLeaveInDisplayOrder) {
    // Decoding order I P B; display order I B P.
    Writer w;
    w.sequence_header(W, H);
    w.intra_picture(100);
    w.start(2);
    w.new_slice(1);
    for (int k = 0; k < 6; ++k) w.intra(1, "0001 1", 150);
    w.start(3);
    w.new_slice(1);
    for (int k = 0; k < 6; ++k) w.intra(1, "0001 1", 50);
    auto run = decode(w);
    ASSERT_EQ(run.pictures.size(), 3u);
    EXPECT_EQ(run.pictures[0], flat(100));
    EXPECT_EQ(run.pictures[1], flat(50));
    EXPECT_EQ(run.pictures[2], flat(150));
}

TEST(Streams, SkippedMacroblocksInAPPictureCopyTheReference) {
    Writer w;
    w.sequence_header(W, H);
    w.intra_picture(kRef);
    // f_code 3. MB0 forward from 16 samples right; MB1, MB2 skipped (zero vector, not
    // MB0's); MB3 intra; MB4 forward from 16 samples left; MB5 back to the zero vector.
    w.start(2, 3);
    w.new_slice(1);
    w.vector_mb(1, "001", 32, 0, 2);
    w.intra(3, "0001 1", 99);
    w.vector_mb(1, "001", -32, 0, 2);
    w.vector_mb(1, "001", 32, 0, 2);
    auto run = decode(w);
    ASSERT_FALSE(run.fatal) << run.fatal_message;
    ASSERT_EQ(run.pictures.size(), 2u);
    EXPECT_EQ(run.pictures[0], blocks(kRef));
    EXPECT_EQ(run.pictures[1], blocks({20, 20, 30, 99, 40, 60}));
    EXPECT_EQ(run.out, "");
}

TEST(Streams, PatternOnlyPMacroblockPredictsWithZeroVectorAndResetsThePredictor) {
    Writer w;
    w.sequence_header(W, H);
    w.intra_picture(kRef);
    // MB0 forward from 16 rows down; MB1 coded without motion compensation (only its Cr
    // block); MB2 forward with a zero difference: the predictor was reset, so zero.
    w.start(2, 3);
    w.new_slice(1);
    w.vector_mb(1, "001", 0, 32, 2);
    w.mba_inc(1);
    w.bits("01");
    w.cbp(1);
    w.block(false, false, 0, {{0, 1}});
    w.vector_mb(1, "001", 0, 0, 2);
    w.vector_mb(3, "001", 0, 0, 2);
    auto run = decode(w);
    ASSERT_FALSE(run.fatal) << run.fatal_message;
    ASSERT_EQ(run.pictures.size(), 2u);
    EXPECT_EQ(run.pictures[1], blocks({40, 20, 30, 40, 50, 60}));
}

TEST(Streams, SkippedMacroblocksInABPictureRepeatThePreviousPrediction) {
    // Forward-only with (6, -2) half samples, then two skipped macroblocks: all three
    // predicted forward by (3, -1) samples from the I picture.
    Writer w;
    w.sequence_header(W, H);
    w.intra_picture(kRef);
    w.start(2);
    w.new_slice(1);
    for (int k = 0; k < 6; ++k) w.intra(1, "0001 1", 200);
    w.start(3);
    w.new_slice(1);
    w.vector_mb(1, "0010", 6, -2);  // forward
    w.vector_mb(3, "010", 0, 0);   // backward, zero vector: the P picture
    w.vector_mb(1, "010", 0, 0);
    w.vector_mb(1, "010", 0, 0);
    auto run = decode(w);
    ASSERT_FALSE(run.fatal) << run.fatal_message;
    ASSERT_EQ(run.pictures.size(), 3u);
    auto moved = shifted(blocks(kRef), 3, -1);
    auto b = run.pictures[1];
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            int mb = (y / 16) * 3 + x / 16;
            int expected = mb < 3 ? moved[size_t(y * W + x)] : 200;
            ASSERT_EQ(b[size_t(y * W + x)], expected) << x << "," << y;
        }
}

TEST(Streams, FullPelVectorsMoveWholeSamples) {
    Writer w;
    w.sequence_header(W, H);
    w.intra_picture(kRef);
    // Full-pel P picture: every macroblock forward by the coded vector (3, 2) samples.
    w.start(2, 1, 1);
    w.new_slice(1);
    w.vector_mb(1, "001", 3, 2);
    for (int k = 1; k < 6; ++k) {
        w.vector_mb(1, "001", 0, 0);  // the predictor carries the vector on
    }
    auto run = decode(w);
    ASSERT_FALSE(run.fatal) << run.fatal_message;
    ASSERT_EQ(run.pictures.size(), 2u);
    EXPECT_EQ(run.pictures[1], shifted(blocks(kRef), 3, 2));
}

TEST(Streams, InvalidMacroblockTypeLosesOnlyTheRestOfItsSlice) {
    Writer w;
    w.sequence_header(W, H);
    w.start(1);
    w.new_slice(1);
    w.intra(1, "1", 60);
    w.mba_inc(1);
    w.bits("00");            // invalid I macroblock type
    w.bits("1111 0101 11");  // the rest of the damaged slice
    w.new_slice(1);          // resumes at MB2 of the same row
    w.intra(3, "1", 90);
    for (int k = 3; k < 6; ++k) w.intra(1, "1", 120);
    auto run = decode(w);
    ASSERT_FALSE(run.fatal) << run.fatal_message;
    ASSERT_EQ(run.pictures.size(), 1u);
    // MB1 was never reconstructed: its place in the row buffer kept what it held (nothing yet).
    EXPECT_EQ(run.pictures[0], blocks({60, 0, 90, 120, 120, 120}));
    EXPECT_EQ(run.out, "Invalid macroblock_type code\n");
}

// The same on a picture large enough for the worker threads, after two pictures they
// decoded: the macroblocks the slice loop never reached in the damaged picture's first
// row keep what the row buffers held, the last row of the picture before, as on one
// thread.
// 160x160 pictures (100 macroblocks, a slice a row), large enough for the worker threads.
constexpr int kWideW = 160, kWideH = 160, kCols = kWideW / 16, kRows = kWideH / 16;

// Two whole I pictures, macroblock (row, col) of picture p valued value(p, row, col).
void two_whole_pictures(Writer& w, const std::function<int(int, int, int)>& value) {
    w.sequence_header(kWideW, kWideH);
    w.gop();
    for (int picture = 0; picture < 2; ++picture) {
        w.start(1);
        for (int row = 0; row < kRows; ++row) {
            w.new_slice(row + 1);
            for (int k = 0; k < kCols; ++k) w.intra(1, "1", value(picture, row, k));
        }
    }
}

// The stream ended, its bytes in `stream`, and decoded on one thread, without a fatal error.
DecodedRun decode_on_one_thread(Writer& w, std::vector<uint8_t>& stream) {
    w.sequence_end();
    stream = w.finish();
    DecodeOptions o;
    o.threads = 1;
    DecodedRun one = decode_stream(stream, o);
    EXPECT_FALSE(one.fatal) << one.fatal_message;
    return one;
}

// The stream decoded on 2 and 4 threads as on one (`one`).
void expect_same_on_workers(const std::vector<uint8_t>& stream, const DecodedRun& one) {
    DecodeOptions o;
    for (int threads : {2, 4}) {
        o.threads = threads;
        const DecodedRun many = decode_stream(stream, o);
        EXPECT_TRUE(one.pictures == many.pictures) << threads << " threads";
        EXPECT_EQ(one.out, many.out) << threads << " threads";
    }
}

TEST(Streams, TheFirstRowAfterTheWorkersPicturesKeepsTheirLastRow) {
    Writer w;
    two_whole_pictures(w, [](int picture, int row, int col) { return 20 + 20 * picture + row * 10 + col; });
    w.start(1);
    w.new_slice(1);
    w.intra(1, "1", 60);
    w.mba_inc(1);
    w.bits("00");    // invalid I macroblock type: the rest of the slice is lost
    w.new_slice(1);  // resumes at MB3 of the same row
    w.intra(4, "1", 90);
    for (int k = 4; k < kCols * kRows; ++k) w.intra(1, "1", 120);
    std::vector<uint8_t> stream;
    const DecodedRun one = decode_on_one_thread(w, stream);
    ASSERT_EQ(one.pictures.size(), 3u);
    // Macroblocks 1 and 2 of the first row show the second picture's last row there.
    const uint8_t* first_row = one.pictures[2].data();
    EXPECT_EQ(first_row[16], uint8_t(20 + 20 + (kRows - 1) * 10 + 1));
    EXPECT_EQ(first_row[32], uint8_t(20 + 20 + (kRows - 1) * 10 + 2));
    expect_same_on_workers(stream, one);
}

// A damaged anchor's store: in a row the slice loop finishes, a macroblock it never reached
// shows the row buffers' column, the same picture's row above (row 2's columns 4 and 5
// below); a row it never finishes (row 5, whose first three macroblocks came) keeps what
// the store held, the picture two anchors back. On one thread and on workers (which leave
// a damaged picture to the slice loop).
TEST(Streams, AnAnchorsUnreachedMacroblocksShowWhatTheRowBuffersHeld) {
    auto value = [](int picture, int row, int col) { return 10 + 60 * picture + 5 * row + (col & 1); };
    Writer w;
    two_whole_pictures(w, value);
    w.start(1);
    for (int row = 0; row < kRows; ++row) {
        if (row == 6) continue;  // row 5's slice runs on into it, and breaks there
        w.new_slice(row + 1);
        if (row == 2) {
            for (int k = 0; k < 4; ++k) w.intra(1, "1", value(2, row, k));
            w.mba_inc(1);
            w.bits("00");    // invalid I macroblock type: the rest of the slice is lost
            w.new_slice(3);  // resumes at column 6 of the same row
            w.intra(7, "1", value(2, row, 6));
            for (int k = 7; k < kCols; ++k) w.intra(1, "1", value(2, row, k));
        } else if (row == 5) {
            for (int k = 0; k < 3; ++k) w.intra(1, "1", value(2, row, k));
            w.mba_inc(1);
            w.bits("00");
        } else {
            for (int k = 0; k < kCols; ++k) w.intra(1, "1", value(2, row, k));
        }
    }
    std::vector<uint8_t> stream;
    const DecodedRun one = decode_on_one_thread(w, stream);
    ASSERT_EQ(one.pictures.size(), 3u);
    const std::vector<uint8_t>& third = one.pictures[2];
    auto at = [&](int row, int col) { return int(third[size_t(16 * row * kWideW + 16 * col)]); };
    for (int col = 0; col < kCols; ++col) {
        EXPECT_EQ(at(2, col), value(2, col == 4 || col == 5 ? 1 : 2, col)) << col;
        EXPECT_EQ(at(5, col), value(0, 5, col)) << col;
        EXPECT_EQ(at(6, col), value(0, 6, col)) << col;
        EXPECT_EQ(at(7, col), value(2, 7, col)) << col;
    }
    expect_same_on_workers(stream, one);
}

TEST(Streams, PictureEndingEarlyIsPrematureAndItsRowsAreNotShown) {
    for (int quiet = 0; quiet <= 1; ++quiet) {
        Writer w;
        w.sequence_header(W, H);
        w.intra_picture(100);
        w.start(1);  // second I picture: its first macroblock row only
        w.new_slice(1);
        for (int k = 0; k < 3; ++k) w.intra(1, "1", 30);
        DecodeOptions o;
        o.quiet = quiet;
        auto run = decode(w, o);
        ASSERT_FALSE(run.fatal) << run.fatal_message;
        ASSERT_EQ(run.pictures.size(), 2u);
        // While the second picture decoded, only the first row of the first was shown.
        for (int y = 0; y < H; ++y) EXPECT_EQ(run.rows_done[0][size_t(y)], y < 16) << y;
        auto first = run.pictures[0];
        EXPECT_TRUE(std::all_of(first.begin(), first.begin() + 16 * W, [](uint8_t v) { return v == 100; }));
        // The flushed second picture: its first row, and below it the store's older content.
        auto second = run.pictures[1];
        EXPECT_TRUE(std::all_of(second.begin(), second.begin() + 16 * W, [](uint8_t v) { return v == 30; }));
        EXPECT_EQ(run.out, quiet ? "" : "Premature end of frame\n");
    }
}

TEST(Streams, DamagedPictureBetweenGoodOnes) {
    // Each damage ends or skips its picture with its message, and the stream goes on:
    // the picture after it decodes. (A damaged anchor that completes no row shows
    // none of the anchor before it.)
    struct Case {
        const char* name;
        std::function<void(Writer&)> damaged;
        const char* message;
    };
    const Case cases[] = {
        {"a slice with one macroblock too many",
         [](Writer& w) {
             w.start(1);
             w.new_slice(1);
             for (int k = 0; k < 7; ++k) w.intra(1, "1", 77);
         },
         "Too many macroblocks in picture\n"},
        {"a slice below the picture",
         [](Writer& w) {
             w.start(1);
             w.new_slice(175);
             w.intra(1, "1", 70);
         },
         "Too many macroblocks in picture\n"},
        {"an address increment past the end",
         [](Writer& w) {
             w.start(1);
             w.new_slice(1);
             w.intra(33 * 40, "1", 70);
         },
         "Too many macroblocks in picture\n"},
        {"an unknown picture type",
         [](Writer& w) {
             w.start(5);
             w.new_slice(1);
             w.intra(1, "1", 10);
             w.new_slice(2);
             w.intra(1, "1", 10);
         },
         "Unknown pict_type 5 (picture skipped)\n"},
    };
    for (const Case& k : cases) {
        Writer w;
        w.sequence_header(W, H);
        w.intra_picture(100);
        k.damaged(w);
        w.intra_picture(150);
        auto run = decode(w);
        ASSERT_FALSE(run.fatal) << k.name << ": " << run.fatal_message;
        ASSERT_GE(run.pictures.size(), 2u) << k.name;
        EXPECT_EQ(run.pictures.back(), flat(150)) << k.name;
        EXPECT_EQ(run.out, k.message) << k.name;
    }
}

TEST(Streams, StreamCutShortInsideAPictureEndsWithEof) {
    Writer w;
    w.sequence_header(W, H);
    w.intra_picture(100);
    w.start(1);
    w.new_slice(1);
    for (int k = 0; k < 5; ++k) w.intra(1, "1", 30);  // the second row never completes
    w.align();
    auto bytes = w.bytes;
    auto run = decode_stream(bytes);
    EXPECT_TRUE(run.fatal);
    EXPECT_EQ(run.fatal_message, "EOF\n");
    EXPECT_EQ(run.err, "pos=" + std::to_string(bytes.size()) + "\n");
    // The first picture's first row was shown before the end.
    ASSERT_EQ(run.pictures.size(), 1u);
    for (int y = 0; y < H; ++y) EXPECT_EQ(run.rows_done[0][size_t(y)], y < 16) << y;
}

TEST(Streams, VerboseMacroblockTrace) {
    // A forward-only P macroblock at address 5 with type 10, quant_scale 8, vector (4, -2)
    // and cbp 60, its four luminance blocks each one coefficient.
    Writer w;
    w.sequence_header(W, H);
    w.intra_picture(100);
    w.start(2);
    w.new_slice(1, 8);
    for (int k = 0; k < 3; ++k) w.intra(1, "0001 1", 100);
    w.new_slice(2, 8);
    w.vector_mb(3, "1", 4, -2);
    w.cbp(60);
    for (int b = 0; b < 4; ++b) w.block(false, true, 0, {{0, 1}});
    DecodeOptions o;
    o.verbose = 4;
    auto run = decode(w, o);
    ASSERT_FALSE(run.fatal) << run.fatal_message;
    const std::string trace =
        "  MBAinc=3\n"
        "  macroblock_type=10\n"
        "   h_forw_code=4, h_forw_r=0, v_forw_code=-2, v_forw_r=0\n"
        "  h_forw=4,v_forw=-2\n"
        "  cbp=60\n"
        "  5 0a  8    4   -2           3c\n";
    EXPECT_NE(run.out.find(trace), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  0 01  8                     3f\n"), std::string::npos);
}

}  // namespace
