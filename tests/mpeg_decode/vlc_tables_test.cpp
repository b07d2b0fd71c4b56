/*
 * Checks the lookup tables for variable-length codes directly, with no bit stream involved. The
 * first test runs through the windows of peeked bits that lead to each table and indexes it by
 * shift or offset, so a gap shows up as the window that hits it. The second compares packed
 * coefficient words with hand-built ones and counts the pairs in the code list.
 */
#include <gtest/gtest.h>
#include "mpeg/decode/vlc_tables.h"

namespace {

using namespace torvo;

// Every slot that a peek can select holds a code; the unreachable ones are marked.
TEST(VlcTables, LookupRangesAreFullyCovered) {
    // v is an 11-bit window: 128 to 1023 use slots 2 to 15 here, and 24 to 127 use the long table,
    // whose slot 0 is window 24.
    for (int v = 128; v < 1024; ++v) EXPECT_GT(mba_inc_short[v >> 6].length, 0) << v;
    for (int v = 24; v < 128; ++v) EXPECT_GT(mba_inc_long[v - 24].length, 0) << v;
    for (int v = 8; v < 64; ++v) EXPECT_GT(mb_type_p_short[v >> 3].length, 0) << v;
    for (int v = 8; v < 64; ++v) EXPECT_GT(mb_type_b_short[v >> 2].length, 0) << v;
    for (int v = 1; v < 8; ++v) EXPECT_GT(mb_type_p_long[v].length, 0) << v;
    for (int v = 1; v < 8; ++v) EXPECT_GT(mb_type_b_long[v].length, 0) << v;
    for (int v = 64; v < 512; ++v) EXPECT_GT(motion_short[v >> 6].length, 0) << v;
    for (int v = 24; v < 64; ++v) EXPECT_GT(motion_mid[v >> 3].length, 0) << v;
    for (int v = 12; v < 24; ++v) EXPECT_GT(motion_long[v - 12].length, 0) << v;
    for (int v = 128; v < 512; ++v) EXPECT_GT(cbp_short[v >> 4].length, 0) << v;
    for (int v = 8; v < 128; ++v) EXPECT_GT(cbp_mid[v >> 1].length, 0) << v;
    for (int v = 2; v < 8; ++v) EXPECT_GT(cbp_long[v].length, 0) << v;
    // The DC tables mark a missing code by value -1; only the all-ones window has none.
    for (int v = 0; v < 127; ++v) EXPECT_GE(dc_size_lum[v].value, 0) << v;
    EXPECT_EQ(dc_size_lum[127].value, -1);
    for (int v = 0; v < 255; ++v) EXPECT_GE(dc_size_chrom[v].value, 0) << v;
    EXPECT_EQ(dc_size_chrom[255].value, -1);
    // Leading zeros in the 16-bit window choose the table. ac_table_10_12 serves two ranges
    // without overlap: slots 8 to 15 by >> 6 and 16 to 31 by >> 4.
    for (uint32_t w = 0x10; w < 0x10000; ++w) {
        uint16_t e = w >= 0x4000 ? ac_next[w >> 12]
                   : w >= 0x0400 ? ac_table_8[w >> 8]
                   : w >= 0x0200 ? ac_table_10_12[w >> 6]
                   : w >= 0x0100 ? ac_table_10_12[w >> 4]
                   : w >= 0x0080 ? ac_table_13[w >> 3]
                   : w >= 0x0040 ? ac_table_14[w >> 2]
                   : w >= 0x0020 ? ac_table_15[w >> 1] : ac_table_16[w];
        ASSERT_NE(e, AC_UNUSED) << std::hex << w;
    }
}

// Each code of the run/level table: its word's run, level and length, and every (run,
// level) pair appears exactly once.
TEST(VlcTables, CoefficientWordsPackRunLevelAndLength) {
    // The low four bits hold the code's length without its sign bit, less one: "011s" stores 2.
    EXPECT_EQ(ac_first[8], (0 << 10) | (1 << 4) | 0);   // "1s": run 0 level 1, one bit
    EXPECT_EQ(ac_next[12], (0 << 10) | (1 << 4) | 1);   // "11s"
    EXPECT_EQ(ac_next[8], AC_EOB);
    EXPECT_EQ(ac_table_8[4], AC_ESCAPE);
    EXPECT_EQ(ac_next[6], (1 << 10) | (1 << 4) | 2);    // "011s": run 1 level 1
    EXPECT_EQ(ac_table_16[0x1B], (31 << 10) | (1 << 4) | 15);
    EXPECT_EQ(ac_table_15[0x18], (0 << 10) | (32 << 4) | 14);
    int seen[32][41] = {};
    for (const auto& c : vlc_detail::ac_codes) ++seen[c.value][c.level];
    // Run 0 level 1 is counted by hand, so the list itself must supply the other 110 pairs.
    ++seen[0][1];
    int total = 0;
    for (auto& r : seen)
        for (int n : r) {
            EXPECT_LE(n, 1);
            total += n;
        }
    EXPECT_EQ(total, 111);
}

}  // namespace
