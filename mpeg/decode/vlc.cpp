// Variable-length code decoders of the macroblock and block layers: one peek, one
// lookup, one consume per code. An invalid code prints its line (unless -q), sets
// decode_error and returns the decoder's fixed value.
#include "mpeg/decode/code_bits.h"
#include "mpeg/decode/reconstruct.h"
#include "mpeg/decode/vlc_tables.h"
#include "mpeg/player/console.h"
#include "mpeg/stream/bitreader.h"

namespace torvo {

// Consumes nothing itself, so the stream stays where the failed lookup left it; decode_error is
// set even when the message is suppressed.
int16_t invalid_code(Context& c, const char* message, int16_t value) {
    if (!c.settings.quiet) out_printf(c, "%s", message);
    c.decoder.decode_error = 1;
    return value;
}

namespace {

// An empty slot (-1, length 0) would consume nothing and return -1, so callers test the peeked
// value first and index only slots that a code fills.
inline int16_t take(Context& c, vlc_pair p) {
    flushbits(c, p.length);
    return p.value;
}

}  // namespace

// Stuffing (15) is skipped and each escape (8) adds 33 until a real code ends the loop: an escape
// followed by 011 gives 33 + 2 = 35. An invalid code returns 1 and drops the sum.
int16_t get_mba_inc(Context& c) {
    int16_t sum = 0;
    for (;;) {
        uint32_t v = showbits(c, 11);
        if (v >= 1024) {
            flushbits(c, 1);
            return int16_t(sum + 1);
        }
        if (v >= 128) return int16_t(sum + take(c, mba_inc_short[v >> 6]));
        if (v >= 24) return int16_t(sum + take(c, mba_inc_long[v - 24]));
        if (v == 15) {
            flushbits(c, 11);
        } else if (v == 8) {
            sum = int16_t(sum + 33);
            flushbits(c, 11);
        } else {
            return invalid_code(c, "Invalid macroblock_address_increment code\n", 1);
        }
    }
}

int16_t get_mb_type_i(Context& c) {
    if (get1bit(c)) return 1;
    if (get1bit(c)) return 17;
    // Both zero bits have already been consumed here, unlike in the P and B decoders, which only
    // peek before failing.
    return invalid_code(c, "Invalid macroblock_type code\n", 17);
}

int16_t get_mb_type_p(Context& c) {
    uint32_t v = showbits(c, 6);
    if (v >= 8) return take(c, mb_type_p_short[v >> 3]);
    if (v >= 1) return take(c, mb_type_p_long[v]);
    return invalid_code(c, "Invalid macroblock_type code\n", 0);
}

int16_t get_mb_type_b(Context& c) {
    uint32_t v = showbits(c, 6);
    if (v >= 8) return take(c, mb_type_b_short[v >> 2]);
    if (v >= 1) return take(c, mb_type_b_long[v]);
    return invalid_code(c, "Invalid macroblock_type code\n", 0);
}

int16_t get_mb_type_d(Context& c) {
    if (get1bit(c)) return 1;
    return invalid_code(c, "Invalid macroblock_type code\n", 1);
}

int16_t get_motion_code(Context& c) {
    StreamBits b{c};
    return motion_code(c, b);
}

int16_t get_cbp(Context& c) {
    uint32_t v = showbits(c, 9);
    if (v >= 128) return take(c, cbp_short[v >> 4]);
    if (v >= 8) return take(c, cbp_mid[v >> 1]);
    if (v >= 2) return take(c, cbp_long[v]);
    return invalid_code(c, "Invalid coded_block_pattern code\n", 0);
}

int16_t get_dc_diff_lum(Context& c) {
    StreamBits b{c};
    // The 7 is the peek width dc_size_lum was built for; the chrominance table needs 8.
    return dc_differential(c, b, dc_size_lum.data(), 7, kDcLumInvalid);
}

int16_t get_dc_diff_chrom(Context& c) {
    StreamBits b{c};
    return dc_differential(c, b, dc_size_chrom.data(), 8, kDcChromInvalid);
}

void getAC_long(Context& c, int16_t& run, int16_t& level, int first) {
    uint32_t w = showbits(c, 16);
    uint16_t e;
    // The number of leading zeros fixes the longest code possible, so each range shifts out just
    // the bits below it. With w = 0280h, w >> 6 is slot 10, the ten-bit code for run 0, level 7.
    if (w >= 0x4000) e = (first ? ac_first : ac_next)[w >> 12];
    else if (w >= 0x0400) e = ac_table_8[w >> 8];
    else if (w >= 0x0200) e = ac_table_10_12[w >> 6];
    else if (w >= 0x0100) e = ac_table_10_12[w >> 4];
    else if (w >= 0x0080) e = ac_table_13[w >> 3];
    else if (w >= 0x0040) e = ac_table_14[w >> 2];
    else if (w >= 0x0020) e = ac_table_15[w >> 1];
    else if (w >= 0x0010) e = ac_table_16[w];
    else e = AC_UNUSED;
    // Tested before the flush, as the marker's low bits would read as a length of 16. run and
    // level keep the caller's values.
    if (e == AC_UNUSED) {
        invalid_code(c, "invalid Huffman code in getAC()\n", 0);
        return;
    }
    flushbits(c, (e & 15) + 1);
    if (e == AC_ESCAPE) {
        run = int16_t(getbits(c, 6));
        int l = int(getbits(c, 8));
        // Levels beyond one signed byte take a second: 00h 80h gives 128, 80h 01h gives 1 - 256 =
        // -255, while FFh alone is -1.
        if (l == 0) level = int16_t(getbits(c, 8));
        else if (l == 128) level = int16_t(int(getbits(c, 8)) - 256);
        else level = int16_t(int8_t(uint8_t(l)));
        return;
    }
    if (e == AC_EOB) {
        // 64 lies past any run a code can carry, so it marks the end of block; level is left as it
        // was.
        run = 64;
        return;
    }
    run = int16_t(e >> 10);
    int lv = (e >> 4) & 63;
    level = int16_t(get1bit(c) ? -lv : lv);
}

}  // namespace torvo
