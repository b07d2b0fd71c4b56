/*
 * Runs the header parser over small MPEG-1 streams put together in memory and checks the values it
 * stores, the trace it prints and where it stops. A StreamBuilder supplies the bytes, Parser loads
 * them into the bit reader, and calls to get_header then move through the stream: 1 means a
 * picture header has been read, 0 that the sequence is over. Fields and reader position live in
 * the shared context, so each call starts where the last one stopped and the order of calls
 * matters. Tests that call a single header reader directly must first consume its 32-bit start
 * code.
 */
#include "mpeg/stream/headers.h"
#include "mpeg/player/console.h"
#include "mpeg/stream/bitreader.h"
#include "tests/mpeg_stream/stream_builder.h"
#include "tests/mpeg_stream/stream_harness.h"

using torvo::FatalError;
using torvo_test::StreamBuilder;
using torvo_test::StreamHarness;

namespace {

// A harness with the stream already opened. The settings go in before any parsing, and initbits
// comes last to fill the 32-bit window, so a test can call getbits or get_header at once.
struct Parser : StreamHarness {
    explicit Parser(const StreamBuilder& b, int verbose = 0, int quiet = 0) : StreamHarness(b.bytes()) {
        c.settings.verbose = int16_t(verbose);
        c.settings.quiet = int16_t(quiet);
        torvo::initbits(c);
    }
    const torvo::StreamParams& sp() const { return c.stream.stream_params; }
    int16_t get_header() { return torvo::get_header(c); }
};

// Natural position -> transmission index of the zig-zag scan.
constexpr int kScanIndex[64] = {
    0,  1,  5,  6,  14, 15, 27, 28, 2,  4,  7,  13, 16, 26, 29, 42, 3,  8,  12, 17, 25, 30,
    41, 43, 9,  11, 18, 24, 31, 40, 44, 53, 10, 19, 23, 32, 39, 45, 52, 54, 20, 22, 33, 38,
    46, 51, 55, 60, 21, 34, 37, 47, 50, 56, 59, 61, 35, 36, 48, 49, 57, 58, 62, 63,
};

}  // namespace

// The stream carries no matrices, so the defaults are expected: 8 to 83 for intra blocks and a
// flat 16 for the others. The stored forw_r_size is the transmitted f_code less one.
TEST(Headers, SequenceGroupAndPictureGiveTheFirstPicture) {
    StreamBuilder b;
    b.sequence({.width = 352, .height = 240}).gop().picture('P', 0, false).end();
    Parser p(b);
    EXPECT_EQ(p.get_header(), 1);
    EXPECT_EQ(p.sp().horizontal_size, 352);
    EXPECT_EQ(p.sp().vertical_size, 240);
    EXPECT_EQ(p.sp().pict_type, 2);
    EXPECT_EQ(p.sp().full_forw, 0);
    EXPECT_EQ(p.sp().forw_r_size, 0);
    EXPECT_EQ(p.sp().intra_quantizer_matrix[0], 8);
    EXPECT_EQ(p.sp().intra_quantizer_matrix[63], 83);
    EXPECT_EQ(p.sp().non_intra_quantizer_matrix[17], 16);
    EXPECT_EQ(p.get_header(), 0);  // sequence end code
    EXPECT_EQ(p.console.out(), "");
}

// Printed positions are byte offsets just past the start code. The sequence header takes 4 + 8
// bytes, so the group's code begins at 12 and prints as 16; the group takes 4 + 4, so the
// picture's code begins at 20 and prints as 24. Level 1 gives the headings and the image size,
// level 2 adds the fields.
TEST(Headers, VerboseTraceWithPositions) {
    StreamBuilder b;
    b.sequence().gop(1, 2, 3, 4).picture('B', 5, false).end();
    {
        Parser p(b, 1);
        p.get_header();
        EXPECT_EQ(p.console.out(),
                  "Sequence header at 4\n image size: 16x16\nGroup Of Pictures at 16\nPicture header at 24\n");
    }
    Parser p(b, 2);
    p.get_header();
    EXPECT_EQ(p.console.out(),
              "Sequence header at 4\n"
              " image size: 16x16\n"
              " aspect_ratio: 1.0000, picture_rate: 25 pictures/s, bit_rate: variable\n"
              " vbv_buffer_size: 320 kbit, const_param_flag: 0\n"
              "Group Of Pictures at 16\n"
              " drop_flag: 0, time code: 1:2:3,4\n"
              " marker: 1, closed_gop: 1, broken_link: 0\n"
              "Picture header at 24\n"
              " temp_ref: 5, pict_type: 3, vbv_delay: -1\n"
              " full_forw=0,forw_r_size=0\n"
              " full_back=0,back_r_size=0\n");
}

// Bit rates are sent in units of 400 bits/s, so 2875 prints as 1150000, while the all-ones value
// 3FFFFh means variable and is not multiplied. Forbidden and reserved codes only change the text:
// parsing goes on and the raw picture_rate code is still stored.
TEST(Headers, SequenceFieldTexts) {
    struct Case {
        int aspect, rate;
        uint32_t bit_rate;
        std::string line;
    } cases[] = {
        {8, 1, 1, " aspect_ratio: 0.9375, picture_rate: 23.976 pictures/s, bit_rate: 400 bits/s\n"},
        {12, 4, 2875, " aspect_ratio: 1.1250, picture_rate: 29.97 pictures/s, bit_rate: 1150000 bits/s\n"},
        {0, 0, 0x3FFFF, " aspect_ratio: forbidden, picture_rate: forbidden pictures/s, bit_rate: variable\n"},
        {15, 9, 0x3FFFE, " aspect_ratio: reserved, picture_rate: reserved pictures/s, bit_rate: 104856800 bits/s\n"},
        {14, 8, 0, " aspect_ratio: 1.2015, picture_rate: 60 pictures/s, bit_rate: 0 bits/s\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        StreamBuilder b;
        b.sequence({.aspect = k.aspect, .rate = k.rate, .bit_rate = k.bit_rate}).end();
        Parser p(b, 2);
        // With no picture in the stream, the end code alone gives 0.
        EXPECT_EQ(p.get_header(), 0);
        EXPECT_NE(p.console.out().find(k.line), std::string::npos) << p.console.out();
        EXPECT_EQ(p.sp().picture_rate, k.rate);
    }
}

TEST(Headers, LoadedMatricesAreStoredInNaturalOrderAndPrinted) {
    uint8_t intra[64], non_intra[64];
    for (int k = 0; k < 64; ++k) {
        intra[k] = uint8_t(k + 1);
        non_intra[k] = uint8_t(200 - k);
    }
    StreamBuilder b;
    // The arrays are sent in zig-zag order, so natural position i receives element kScanIndex[i].
    // Position 2 has scan index 5 and must hold 6 in the intra matrix and 195 in the other.
    b.sequence({.intra = intra, .non_intra = non_intra}).sequence().end();
    Parser p(b, 2);
    // Only the first sequence header: stop the parser right after it.
    EXPECT_EQ(torvo::getbits(p.c, 32), torvo::kSequenceHeaderCode);
    // get_header would run on through the second sequence header and put the defaults back before
    // the loaded values could be checked.
    torvo::read_sequence_header(p.c);
    std::string expected_intra = "Loading intra_quantizer_matrix\n";
    std::string expected_non_intra = "Loading non_intra_quantizer_matrix\n";
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(p.sp().intra_quantizer_matrix[i], kScanIndex[i] + 1) << i;
        EXPECT_EQ(p.sp().non_intra_quantizer_matrix[i], 200 - kScanIndex[i]) << i;
        char cell[16];
        // Eight cells make a row, and the newline takes the place of the last cell's space, so
        // rows have no trailing blank.
        std::snprintf(cell, sizeof cell, "%3d%c", kScanIndex[i] + 1, i % 8 == 7 ? '\n' : ' ');
        expected_intra += cell;
        std::snprintf(cell, sizeof cell, "%3d%c", 200 - kScanIndex[i], i % 8 == 7 ? '\n' : ' ');
        expected_non_intra += cell;
    }
    std::string out = p.console.out();
    EXPECT_NE(out.find(expected_intra + expected_non_intra), std::string::npos) << out;
    // The first row written out by hand, which checks the order without relying on kScanIndex.
    EXPECT_NE(out.find("  1   2   6   7  15  16  28  29\n"), std::string::npos);
    // A later header without matrices brings the defaults back.
    EXPECT_EQ(p.get_header(), 0);
    EXPECT_EQ(p.sp().intra_quantizer_matrix[1], 16);
    EXPECT_EQ(p.sp().non_intra_quantizer_matrix[0], 16);
}

TEST(Headers, ExtensionThenUserDataIsSkippedButNotTheOtherOrder) {
    StreamBuilder ext_first;
    ext_first.sequence().start_code(0x1B5).raw({0x0A, 0x0B}).start_code(0x1B2).raw({0x55}).picture('I', 0, false).end();
    Parser p(ext_first, 2);
    EXPECT_EQ(p.get_header(), 1);
    std::string out = p.console.out();
    EXPECT_NE(out.find("Extension data at 16\n 0a 0b\nUser data at 22\n 55\nPicture header at 27\n"),
              std::string::npos) << out;
    EXPECT_EQ(out.find("Unexpected"), std::string::npos);

    StreamBuilder user_first;
    // Once user data has been read an extension is no longer expected, so its code is reported,
    // its payload skipped and the search goes on to the picture. The codes end at bytes 16, 21 and
    // 26, with one payload byte after each of the first two.
    user_first.sequence().start_code(0x1B2).raw({0x55}).start_code(0x1B5).raw({0x0A}).picture('I', 0, false).end();
    Parser q(user_first, 1);
    EXPECT_EQ(q.get_header(), 1);
    EXPECT_EQ(q.console.out(),
              "Sequence header at 4\n image size: 16x16\nUser data at 16\n"
              "Unexpected startcode (ignored)\nPicture header at 26\n");
}

TEST(Headers, UnexpectedStartCodesAreNotedUnlessQuiet) {
    StreamBuilder b;
    // One stray code stands before the picture and one, a slice code, after it where a header
    // belongs, so each of the two get_header calls meets one.
    b.sequence().start_code(0x1B4).raw({1, 2, 3}).picture('I', 0, false).start_code(0x105).raw({9}).end();
    for (int quiet : {0, 1}) {
        Parser p(b, 0, quiet);
        EXPECT_EQ(p.get_header(), 1);
        EXPECT_EQ(p.get_header(), 0);
        EXPECT_EQ(p.console.out(), quiet ? "" : "Unexpected startcode (ignored)\nUnexpected startcode (ignored)\n");
    }
}

TEST(Headers, PictureHeaderFields) {
    StreamBuilder b;
    // B picture with full-pel vectors and f_codes 7 and 0, extra information 12 34.
    b.start_code(0x100).bits(3, 10).bits(3, 3).bits(0x1234, 16).bit(1).bits(7, 3).bit(1).bits(0, 3);
    // A 1 bit announces each extra byte and a 0 bit ends the list. The fields before it end at bit
    // 32 + 37 = 69, which rounds up to the byte 9 shown in the trace.
    b.bit(1).bits(0x12, 8).bit(1).bits(0x34, 8).bit(0).align();
    b.start_code(0x100).bits(4, 10).bits(1, 3).bits(0, 16).bit(0).align().end();
    Parser p(b, 2);
    EXPECT_EQ(p.get_header(), 1);
    EXPECT_EQ(p.sp().pict_type, 3);
    EXPECT_EQ(p.sp().full_forw, 1);
    EXPECT_EQ(p.sp().forw_r_size, 6);
    EXPECT_EQ(p.sp().full_back, 1);
    // An f_code of 0 is not rejected here; less one, it is stored as -1.
    EXPECT_EQ(p.sp().back_r_size, -1);
    EXPECT_EQ(p.console.out(),
              "Picture header at 4\n temp_ref: 3, pict_type: 3, vbv_delay: 4660\n"
              " full_forw=1,forw_r_size=6\n full_back=1,back_r_size=-1\n"
              "Extra bit info at 9\n 12 34\n");
    // An I picture leaves the vector fields as they were.
    EXPECT_EQ(p.get_header(), 1);
    EXPECT_EQ(p.sp().pict_type, 1);
    EXPECT_EQ(p.sp().forw_r_size, 6);
    EXPECT_EQ(p.sp().back_r_size, -1);
}

TEST(Headers, SliceHeader) {
    StreamBuilder b;
    b.start_code(0x10C).bits(31, 5).bit(1).bits(0xAB, 8).bit(0).align().end();
    Parser p(b, 2);
    EXPECT_EQ(torvo::getbits(p.c, 32), 0x10Cu);
    // The slice number is passed in by the caller, being the low byte of the code just consumed:
    // 10Ch gives 12.
    torvo::read_slice_header(p.c, 12);
    EXPECT_EQ(p.sp().quant_scale, 31);
    EXPECT_EQ(p.console.out(), "Slice header 12 at 4\n quant_scale: 31\nExtra bit info at 5\n ab\n");
}

TEST(Headers, LaterSequenceHeaderWithAnotherSizeKeepsTheFirst) {
    StreamBuilder b;
    b.sequence({.width = 32, .height = 16}).picture('I', 0, false);
    b.sequence({.width = 64, .height = 48}).picture('I', 0, false);
    b.sequence({.width = 80, .height = 48}).picture('I', 0, false).end();
    Parser p(b);
    EXPECT_EQ(p.get_header(), 1);
    EXPECT_EQ(p.get_header(), 1);
    EXPECT_EQ(p.get_header(), 1);
    EXPECT_EQ(p.sp().horizontal_size, 32);
    EXPECT_EQ(p.sp().vertical_size, 16);
    // Both later sizes differ from 32x16, yet the message comes once, for the first of them.
    EXPECT_EQ(p.console.out(), "Picture size 64x48 ignored: the stream started with 32x16\n");
}

TEST(Headers, EndOfFileWhereAHeaderBelongsEndsTheSequence) {
    StreamBuilder b;
    // The two zero bytes could open a start code prefix, but the file ends before the 01h that
    // would complete it.
    b.sequence().picture('I').raw({0x00, 0x00});
    Parser p(b);
    EXPECT_EQ(p.get_header(), 1);
    EXPECT_EQ(torvo::getbits(p.c, 32), 0x101u);  // the slice, as the decoder would take it
    // The rest of the slice is passed over in the search for a start code. A picture has already
    // been read, so running out of bytes gives 0 and no "pos=" line.
    EXPECT_EQ(p.get_header(), 0);
    EXPECT_EQ(p.console.err(), "");
}

TEST(Headers, EndOfFileBeforeAnyPictureIsFatal) {
    for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{}, {1, 2, 3, 4, 5, 6, 7}}) {
        SCOPED_TRACE(bytes.size());
        StreamHarness h(bytes);
        torvo::initbits(h.c);
        EXPECT_THROW(torvo::get_header(h.c), FatalError);
        // Here pos is the file's size, 0 or 7.
        EXPECT_EQ(h.console.err(), "pos=" + std::to_string(bytes.size()) + "\n");
    }
}

TEST(Headers, EndOfFileInsideAHeaderIsFatal) {
    StreamBuilder b;
    b.sequence();
    // Nine bytes hold the start code and 40 of the header's 64 bits, so the data runs out inside
    // the bit rate field. Zero bits stand in the window beyond the end, but consuming past bit 72
    // is fatal.
    std::vector<uint8_t> cut(b.bytes().begin(), b.bytes().begin() + 9);
    StreamHarness h(cut);
    torvo::initbits(h.c);
    EXPECT_THROW(torvo::get_header(h.c), FatalError);
    EXPECT_EQ(h.console.err(), "pos=9\n");
}
