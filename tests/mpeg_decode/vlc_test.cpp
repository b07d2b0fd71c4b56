/*
 * Runs each decoding function on a short hand-written bit string and checks what it returns, how
 * far it moves the stream, the error flag and the console text. A table of cases drives one loop,
 * which builds a new stream and context for each case so that no error or position carries over. A
 * last test repeats one invalid code with messages turned off.
 */
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include "mpeg/decode/reconstruct.h"
#include "mpeg/stream/bitreader.h"
#include "tests/mpeg_decode/bit_writer.h"
#include "tests/mpeg_stream/stream_harness.h"

namespace {

using torvo::Context;

struct Case {
    const char* name;
    // Binary digits grouped by spaces for reading, starting at the first bit of the stream.
    std::string bits;
    std::function<int(Context&)> decode;
    int value;
    int consumed;             // bits
    const char* message;      // standard output; "" for a valid code
};

// Folds getAC's two outputs into one number so that it fits the table: run 3 level 128 gives 3128,
// and run 0 level -255 gives -255. End of block writes run 64 and leaves the level alone, giving
// 64 * 1000 - 7; an invalid code writes neither, giving -7007.
int run_level(Context& c, int first) {
    int16_t run = -7, level = -7;
    torvo::getAC(c, run, level, first);
    return run * 1000 + level;  // -7 marks what was not written
}

TEST(Vlc, CodesAndTheirInvalidForms) {
    // Each escape adds 33 and stuffing adds nothing, though both take 11 bits: two escapes and "1"
    // give 33 + 33 + 1 = 67 in 23 bits. An invalid code returns 1 and drops the escapes before it,
    // but their bits stay consumed.
    auto mba = [](Context& c) { return torvo::get_mba_inc(c); };
    // The macroblock types are sums of flags: 1 intra, 2 pattern, 4 backward, 8 forward, 16 quant.
    // So 30 is an interpolated macroblock with pattern and quant.
    auto mbp = [](Context& c) { return torvo::get_mb_type_p(c); };
    auto mbb = [](Context& c) { return torvo::get_mb_type_b(c); };
    auto mbi = [](Context& c) { return torvo::get_mb_type_i(c); };
    auto mbd = [](Context& c) { return torvo::get_mb_type_d(c); };
    // The last bit of a nonzero motion code is its sign, 1 for negative. The invalid case still
    // consumes one bit, unlike the invalid P and B types, which consume none.
    auto motion = [](Context& c) { return torvo::get_motion_code(c); };
    auto cbp = [](Context& c) { return torvo::get_cbp(c); };
    // A size code comes first, then that many bits; if their top bit is 0, 2^size - 1 is
    // subtracted. "101 010" has size 3 and bits 2, so the result is 2 - 7 = -5.
    auto lum = [](Context& c) { return torvo::get_dc_diff_lum(c); };
    auto chrom = [](Context& c) { return torvo::get_dc_diff_chrom(c); };
    // The flag changes what "10" means: as a first coefficient it is run 0 level 1, later it is
    // end of block.
    auto first = [](Context& c) { return run_level(c, 1); };
    auto next = [](Context& c) { return run_level(c, 0); };
    const char* bad_mb_type = "Invalid macroblock_type code\n";
    // Escapes take 6 bits, a 6-bit run and an 8-bit signed level, or 16 bits when the first level
    // byte is 0x00 or 0x80: 0x00 0x80 is 128, and 0x80 0x01 is 1 - 256 = -255.
    const Case cases[] = {
        {"mba 1", "1", mba, 1, 1, ""},
        {"mba two escapes", "0000 0001 000 0000 0001 000 1", mba, 67, 23, ""},
        {"mba stuffing", "0000 0001 111 1", mba, 1, 12, ""},
        {"mba stuffing and escape", "0000 0001 111 0000 0001 000 0000 0001 111 011", mba, 35, 36, ""},
        {"mba 33", "0000 0011 000", mba, 33, 11, ""},
        {"mba 7", "0001 0", mba, 7, 5, ""},
        {"mba invalid", "0000 0000 001", mba, 1, 0, "Invalid macroblock_address_increment code\n"},
        {"mba invalid after escape", "0000 0001 000 0000 0000 000", mba, 1, 11,
         "Invalid macroblock_address_increment code\n"},
        {"I intra", "1", mbi, 1, 1, ""},
        {"I intra quant", "01", mbi, 17, 2, ""},
        {"I invalid", "00", mbi, 17, 2, bad_mb_type},
        {"P forward pattern", "1", mbp, 10, 1, ""},
        {"P forward", "001", mbp, 8, 3, ""},
        {"P intra quant", "0000 01", mbp, 17, 6, ""},
        {"P pattern quant", "0000 1", mbp, 18, 5, ""},
        {"P invalid", "0000 00", mbp, 0, 0, bad_mb_type},
        {"B interpolated", "10", mbb, 12, 2, ""},
        {"B interpolated pattern", "11", mbb, 14, 2, ""},
        {"B backward", "010", mbb, 4, 3, ""},
        {"B interpolated pattern quant", "0001 0", mbb, 30, 5, ""},
        {"B backward pattern quant", "0000 10", mbb, 22, 6, ""},
        {"B invalid", "0000 00", mbb, 0, 0, bad_mb_type},
        {"D intra", "1", mbd, 1, 1, ""},
        {"D invalid", "0", mbd, 1, 1, bad_mb_type},
        {"motion 0", "1", motion, 0, 1, ""},
        {"motion -1", "01 1", motion, -1, 3, ""},
        {"motion +3", "0001 0", motion, 3, 5, ""},
        {"motion +7", "0000 011 0", motion, 7, 8, ""},
        {"motion -16", "0000 0011 001", motion, -16, 11, ""},
        {"motion +16", "0000 0011 000", motion, 16, 11, ""},
        {"motion +11", "0000 0100 01 0", motion, 11, 11, ""},
        {"motion invalid", "0000 0000 0111", motion, 0, 1, "Invalid motion_vector code\n"},
        {"cbp 60", "111", cbp, 60, 3, ""},
        {"cbp 39", "0000 0001 0", cbp, 39, 9, ""},
        {"cbp 63", "0011 00", cbp, 63, 6, ""},
        {"cbp 43", "0001 0000", cbp, 43, 8, ""},
        {"cbp invalid", "0000 0000 1", cbp, 0, 0, "Invalid coded_block_pattern code\n"},
        {"dc lum 0", "100", lum, 0, 3, ""},
        {"dc lum +1", "00 1", lum, 1, 3, ""},
        {"dc lum -1", "00 0", lum, -1, 3, ""},
        {"dc lum -255", "1111 110 0000 0000", lum, -255, 15, ""},
        {"dc lum +200", "1111 110 1100 1000", lum, 200, 15, ""},
        {"dc lum -5", "101 010", lum, -5, 6, ""},
        {"dc lum invalid", "1111 111", lum, 0, 0, "Invalid Huffman code in DC lum. length\n"},
        {"dc chrom 0", "00", chrom, 0, 2, ""},
        {"dc chrom +255", "1111 1110 1111 1111", chrom, 255, 16, ""},
        {"dc chrom -2", "10 01", chrom, -2, 4, ""},
        {"dc chrom invalid", "1111 1111", chrom, 0, 0, "Invalid Huffman code in DC chrom. length\n"},
        {"first 11", "11", first, -1, 2, ""},
        {"first 10", "10", first, 1, 2, ""},
        {"next 11 +", "110", next, 1, 3, ""},
        {"next 11 -", "111", next, -1, 3, ""},
        {"next end of block", "10", next, 64 * 1000 - 7, 2, ""},
        {"next run 1", "0110", next, 1001, 4, ""},
        {"next 13-bit", "0000 0000 1101 1 1", next, 26 * 1000 - 1, 14, ""},
        {"next 16-bit", "0000 0000 0001 0011 0", next, 1015, 17, ""},
        {"next 16-bit run 31", "0000 0000 0001 1011 1", next, 31 * 1000 - 1, 17, ""},
        {"escape +128", "0000 01 0000 11 0000 0000 1000 0000", next, 3128, 28, ""},
        {"escape -255", "0000 01 0000 00 1000 0000 0000 0001", next, -255, 28, ""},
        {"escape -1", "0000 01 1111 11 1111 1111", next, 63 * 1000 - 1, 20, ""},
        {"escape +127", "0000 01 0000 01 0111 1111", next, 1127, 20, ""},
        {"escape level 0", "0000 01 0000 10 0000 0000 0000 0000", next, 2000, 28, ""},
        {"escape first", "0000 01 0000 00 0000 0101", first, 5, 20, ""},
        {"ac invalid", "0000 0000 0000 1111", next, -7007, 0, "invalid Huffman code in getAC()\n"},
    };
    for (const Case& k : cases) {
        decode_test::BitWriter w;
        w.bits(k.bits);
        w.bits("1010 1010");  // something other than zeros after the code
        torvo_test::StreamHarness h(w.finish());
        torvo::initbits(h.c);
        int got = k.decode(h.c);
        EXPECT_EQ(got, k.value) << k.name;
        // Checked for invalid codes too, since how far the stream moves on an error decides where
        // decoding picks up again.
        EXPECT_EQ(int(torvo::bit_position(h.c)), k.consumed) << k.name;
        // An empty message marks a valid code, so the flag must be set exactly where a text is
        // expected.
        EXPECT_EQ(h.c.decoder.decode_error, *k.message ? 1 : 0) << k.name;
        EXPECT_EQ(h.console.out(), k.message) << k.name;
    }
}

// Uses the bits of the "P invalid" case: quiet must leave the returned 0 and the error flag as
// they are there and remove only the text.
TEST(Vlc, QuietSilencesTheMessageButNotTheError) {
    decode_test::BitWriter w;
    w.bits("0000 00");
    torvo_test::StreamHarness h(w.finish());
    h.c.settings.quiet = 1;
    torvo::initbits(h.c);
    EXPECT_EQ(torvo::get_mb_type_p(h.c), 0);
    EXPECT_EQ(h.c.decoder.decode_error, 1);
    EXPECT_EQ(h.console.out(), "");
}

}  // namespace
