// The variable-length code tables of MPEG-1 video (ISO/IEC 11172-2 Annex B), laid out
// for one peek and one lookup per code. The slot arrays are built at compile time from
// the code lists below, so each list reads like the standard's table.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace torvo {

// One lookup slot: the decoded value and the number of bits to consume, which may be fewer than
// were peeked. Length 0 marks a slot that no code fills.
struct vlc_pair {
    int8_t value;
    uint8_t length;
};

// Macroblock type flags.
enum : int16_t { MB_INTRA = 1, MB_PATTERN = 2, MB_BACKWARD = 4, MB_FORWARD = 8, MB_QUANT = 16 };

// Coefficient table words: run in bits 15-10, level in 9-4, length - 1 in 3-0.
constexpr uint16_t AC_ESCAPE = 0xFFF5;
// The low four bits hold length - 1 here too, so a decoder can consume the two bits of this code,
// or the six of an escape, as for any other entry. Both words lie above 8000h, which run and level
// entries never reach.
constexpr uint16_t AC_EOB = 0xFFF1;
// Its low bits do not describe a code, so it has to be recognised before any length is taken from
// it.
constexpr uint16_t AC_UNUSED = 0xFFFF;

namespace vlc_detail {

// One line of a code list, kept as text and turned into table entries at compile time.
struct code {
    const char* bits;  // '0' and '1', blanks ignored
    int value;
    int level = 0;     // coefficient codes: value is the run, level the level
};

// Counts only the digits, so the blanks that group them do not lengthen the code.
constexpr int code_length(const char* s) {
    int n = 0;
    for (; *s; ++s) n += (*s == '0' || *s == '1');
    return n;
}

// Leading zeros vanish from the number: "0001 1" gives 3, the same as "11" would. The result
// therefore identifies a code only together with code_length.
constexpr uint32_t code_bits(const char* s) {
    uint32_t v = 0;
    for (; *s; ++s)
        if (*s == '0' || *s == '1') v = v * 2 + uint32_t(*s - '0');
    return v;
}

// Every slot (peek >> shift) - offset in [lo, hi) that a code of at most width - shift
// bits reaches gets that code's entry.
template <typename T, size_t N, size_t M, typename Make>
constexpr void fill(std::array<T, N>& t, const code (&codes)[M], int width, int shift, int offset,
                    int lo, int hi, Make make) {
    for (const code& c : codes) {
        int len = code_length(c.bits);
        // A code longer than the index would share its slot with others, so it is left for a table
        // with a smaller shift.
        if (len > width - shift) continue;
        // The code is aligned to the top of the peeked bits, and every value of the bits after it
        // is covered. For "001" with width 6 and shift 3, first is 8 and count 8, so 8..15 all
        // fall in slot 1.
        uint32_t first = code_bits(c.bits) << (width - len);
        uint32_t count = 1u << (width - len);
        for (uint32_t x = 0; x < count; ++x) {
            // The subtraction is done in int so that a slot below offset turns negative and fails
            // the test against lo, rather than wrapping to a large index.
            int slot = int((first + x) >> shift) - offset;
            if (slot >= lo && slot < hi && slot < int(N)) t[size_t(slot)] = make(c, len);
        }
    }
}

// Builds a value and length table of N slots. Codes that land outside the N slots are dropped, so
// the same list can serve a short table and a long one.
template <size_t N, size_t M>
constexpr std::array<vlc_pair, N> pairs(const code (&codes)[M], int width, int shift, int offset) {
    std::array<vlc_pair, N> t{};
    // Slots that only longer codes reach keep this marker, as slots 0 and 1 of mba_inc_short do;
    // the decoder's range tests must steer around them.
    for (auto& p : t) p = {-1, 0};
    fill(t, codes, width, shift, offset, 0, int(N),
         [](const code& c, int len) { return vlc_pair{int8_t(c.value), uint8_t(len)}; });
    return t;
}

// Packs a coefficient entry: run 2, level 1, length 4 gives 0800h + 10h + 3 = 0813h. Runs up to 31
// keep bit 15 clear, which getAC relies on to tell these entries from the markers; levels must
// stay below 64 and lengths within 16.
constexpr uint16_t ac_word(const code& c, int len) {
    return uint16_t((c.value << 10) | (c.level << 4) | (len - 1));
}

// Builds a 32-slot table that can hold two code lengths, each in its own slot range and with its
// own shift. The ranges must not overlap, since the second fill would overwrite the first. A
// negative shift2 means there is no second range.
template <size_t M>
constexpr std::array<uint16_t, 32> ac_table(const code (&codes)[M], int shift, int lo, int hi,
                                            int shift2 = -1, int lo2 = 0, int hi2 = 0) {
    std::array<uint16_t, 32> t{};
    for (auto& w : t) w = AC_UNUSED;
    fill(t, codes, 16, shift, 0, lo, hi, ac_word);
    if (shift2 >= 0) fill(t, codes, 16, shift2, 0, lo2, hi2, ac_word);
    return t;
}

// Table B.1, macroblock_address_increment (stuffing and escape handled by the decoder).
inline constexpr code mba_codes[] = {
    {"1", 1}, {"011", 2}, {"010", 3}, {"0011", 4}, {"0010", 5}, {"0001 1", 6}, {"0001 0", 7},
    {"0000 111", 8}, {"0000 110", 9}, {"0000 1011", 10}, {"0000 1010", 11}, {"0000 1001", 12},
    {"0000 1000", 13}, {"0000 0111", 14}, {"0000 0110", 15}, {"0000 0101 11", 16},
    {"0000 0101 10", 17}, {"0000 0101 01", 18}, {"0000 0101 00", 19}, {"0000 0100 11", 20},
    {"0000 0100 10", 21}, {"0000 0100 011", 22}, {"0000 0100 010", 23}, {"0000 0100 001", 24},
    {"0000 0100 000", 25}, {"0000 0011 111", 26}, {"0000 0011 110", 27}, {"0000 0011 101", 28},
    {"0000 0011 100", 29}, {"0000 0011 011", 30}, {"0000 0011 010", 31}, {"0000 0011 001", 32},
    {"0000 0011 000", 33},
};

// Table B.2b/c, macroblock_type of P and B pictures, as flag sets.
inline constexpr code mb_type_p_codes[] = {
    {"1", 10}, {"01", 2}, {"001", 8}, {"0001 1", 1}, {"0001 0", 26}, {"0000 1", 18}, {"0000 01", 17},
};
// Each value is a sum of the MB_ flags: 30 is 16 + 8 + 4 + 2, so quantiser, forward, backward and
// pattern. No listed type is 0, the value the decoder returns for an invalid code.
inline constexpr code mb_type_b_codes[] = {
    {"10", 12}, {"11", 14}, {"010", 4}, {"011", 6}, {"0010", 8}, {"0011", 10}, {"0001 1", 1},
    {"0001 0", 30}, {"0000 11", 26}, {"0000 10", 22}, {"0000 01", 17},
};

// Table B.4, motion codes, without the leading 0 bit and without the sign bit.
inline constexpr code motion_codes[] = {
    {"1", 1}, {"01", 2}, {"001", 3}, {"000 11", 4}, {"000 101", 5}, {"000 100", 6}, {"000 011", 7},
    {"000 0101 1", 8}, {"000 0101 0", 9}, {"000 0100 1", 10}, {"000 0100 01", 11},
    {"000 0100 00", 12}, {"000 0011 11", 13}, {"000 0011 10", 14}, {"000 0011 01", 15},
    {"000 0011 00", 16},
};

// Table B.3, coded_block_pattern.
inline constexpr code cbp_codes[] = {
    {"111", 60}, {"1101", 4}, {"1100", 8}, {"1011", 16}, {"1010", 32}, {"1001 1", 12},
    {"1001 0", 48}, {"1000 1", 20}, {"1000 0", 40}, {"0111 1", 28}, {"0111 0", 44},
    {"0110 1", 52}, {"0110 0", 56}, {"0101 1", 1}, {"0101 0", 61}, {"0100 1", 2}, {"0100 0", 62},
    {"0011 11", 24}, {"0011 10", 36}, {"0011 01", 3}, {"0011 00", 63}, {"0010 111", 5},
    {"0010 110", 9}, {"0010 101", 17}, {"0010 100", 33}, {"0010 011", 6}, {"0010 010", 10},
    {"0010 001", 18}, {"0010 000", 34}, {"0001 1111", 7}, {"0001 1110", 11}, {"0001 1101", 19},
    {"0001 1100", 35}, {"0001 1011", 13}, {"0001 1010", 49}, {"0001 1001", 21},
    {"0001 1000", 41}, {"0001 0111", 14}, {"0001 0110", 50}, {"0001 0101", 22},
    {"0001 0100", 42}, {"0001 0011", 15}, {"0001 0010", 51}, {"0001 0001", 23},
    {"0001 0000", 43}, {"0000 1111", 25}, {"0000 1110", 37}, {"0000 1101", 26},
    {"0000 1100", 38}, {"0000 1011", 29}, {"0000 1010", 45}, {"0000 1001", 53},
    {"0000 1000", 57}, {"0000 0111", 30}, {"0000 0110", 46}, {"0000 0101", 54},
    {"0000 0100", 58}, {"0000 0011 1", 31}, {"0000 0011 0", 47}, {"0000 0010 1", 55},
    {"0000 0010 0", 59}, {"0000 0001 1", 27}, {"0000 0001 0", 39},
};

// Table B.5a/b, dct_dc_size_luminance and dct_dc_size_chrominance.
inline constexpr code dc_lum_codes[] = {
    {"100", 0}, {"00", 1}, {"01", 2}, {"101", 3}, {"110", 4}, {"1110", 5}, {"1111 0", 6},
    {"1111 10", 7}, {"1111 110", 8},
};
// The longest code has 8 bits against 7 for luminance, hence the wider peek and larger table. All
// ones is no code in either list, and its slot stays empty.
inline constexpr code dc_chrom_codes[] = {
    {"00", 0}, {"01", 1}, {"10", 2}, {"110", 3}, {"1110", 4}, {"1111 0", 5}, {"1111 10", 6},
    {"1111 110", 7}, {"1111 1110", 8},
};

// Table B.5c, dct_coeff_next (run, level) without the sign bit; the first coefficient's
// code "1" and the end of block "10" are handled by the 16-slot tables.
inline constexpr code ac_codes[] = {
    {"011", 1, 1}, {"0100", 0, 2}, {"0101", 2, 1}, {"0010 1", 0, 3}, {"0011 1", 3, 1},
    {"0011 0", 4, 1}, {"0001 10", 1, 2}, {"0001 11", 5, 1}, {"0001 01", 6, 1}, {"0001 00", 7, 1},
    {"0000 110", 0, 4}, {"0000 100", 2, 2}, {"0000 111", 8, 1}, {"0000 101", 9, 1},
    {"0010 0110", 0, 5}, {"0010 0001", 0, 6}, {"0010 0101", 1, 3}, {"0010 0100", 3, 2},
    {"0010 0111", 10, 1}, {"0010 0011", 11, 1}, {"0010 0010", 12, 1}, {"0010 0000", 13, 1},
    {"0000 0010 10", 0, 7}, {"0000 0011 00", 1, 4}, {"0000 0010 11", 2, 3},
    {"0000 0011 11", 4, 2}, {"0000 0010 01", 5, 2}, {"0000 0011 10", 14, 1},
    {"0000 0011 01", 15, 1}, {"0000 0010 00", 16, 1},
    {"0000 0001 1101", 0, 8}, {"0000 0001 1000", 0, 9}, {"0000 0001 0011", 0, 10},
    {"0000 0001 0000", 0, 11}, {"0000 0001 1011", 1, 5}, {"0000 0001 0100", 2, 4},
    {"0000 0001 1100", 3, 3}, {"0000 0001 0010", 4, 3}, {"0000 0001 1110", 6, 2},
    {"0000 0001 0101", 7, 2}, {"0000 0001 0001", 8, 2}, {"0000 0001 1111", 17, 1},
    {"0000 0001 1010", 18, 1}, {"0000 0001 1001", 19, 1}, {"0000 0001 0111", 20, 1},
    {"0000 0001 0110", 21, 1},
    {"0000 0000 1101 0", 0, 12}, {"0000 0000 1100 1", 0, 13}, {"0000 0000 1100 0", 0, 14},
    {"0000 0000 1011 1", 0, 15}, {"0000 0000 1011 0", 1, 6}, {"0000 0000 1010 1", 1, 7},
    {"0000 0000 1010 0", 2, 5}, {"0000 0000 1001 1", 3, 4}, {"0000 0000 1001 0", 5, 3},
    {"0000 0000 1000 1", 9, 2}, {"0000 0000 1000 0", 10, 2}, {"0000 0000 1111 1", 22, 1},
    {"0000 0000 1111 0", 23, 1}, {"0000 0000 1110 1", 24, 1}, {"0000 0000 1110 0", 25, 1},
    {"0000 0000 1101 1", 26, 1},
    {"0000 0000 0111 11", 0, 16}, {"0000 0000 0111 10", 0, 17}, {"0000 0000 0111 01", 0, 18},
    {"0000 0000 0111 00", 0, 19}, {"0000 0000 0110 11", 0, 20}, {"0000 0000 0110 10", 0, 21},
    {"0000 0000 0110 01", 0, 22}, {"0000 0000 0110 00", 0, 23}, {"0000 0000 0101 11", 0, 24},
    {"0000 0000 0101 10", 0, 25}, {"0000 0000 0101 01", 0, 26}, {"0000 0000 0101 00", 0, 27},
    {"0000 0000 0100 11", 0, 28}, {"0000 0000 0100 10", 0, 29}, {"0000 0000 0100 01", 0, 30},
    {"0000 0000 0100 00", 0, 31},
    {"0000 0000 0011 000", 0, 32}, {"0000 0000 0010 111", 0, 33}, {"0000 0000 0010 110", 0, 34},
    {"0000 0000 0010 101", 0, 35}, {"0000 0000 0010 100", 0, 36}, {"0000 0000 0010 011", 0, 37},
    {"0000 0000 0010 010", 0, 38}, {"0000 0000 0010 001", 0, 39}, {"0000 0000 0010 000", 0, 40},
    {"0000 0000 0011 111", 1, 8}, {"0000 0000 0011 110", 1, 9}, {"0000 0000 0011 101", 1, 10},
    {"0000 0000 0011 100", 1, 11}, {"0000 0000 0011 011", 1, 12}, {"0000 0000 0011 010", 1, 13},
    {"0000 0000 0011 001", 1, 14},
    {"0000 0000 0001 0011", 1, 15}, {"0000 0000 0001 0010", 1, 16}, {"0000 0000 0001 0001", 1, 17},
    {"0000 0000 0001 0000", 1, 18}, {"0000 0000 0001 0100", 6, 3}, {"0000 0000 0001 1010", 11, 2},
    {"0000 0000 0001 1001", 12, 2}, {"0000 0000 0001 1000", 13, 2}, {"0000 0000 0001 0111", 14, 2},
    {"0000 0000 0001 0110", 15, 2}, {"0000 0000 0001 0101", 16, 2}, {"0000 0000 0001 1111", 27, 1},
    {"0000 0000 0001 1110", 28, 1}, {"0000 0000 0001 1101", 29, 1}, {"0000 0000 0001 1100", 30, 1},
    {"0000 0000 0001 1011", 31, 1},
};

// No end of block is possible before the first coefficient, so a single 1 bit is enough for run 0,
// level 1.
inline constexpr code ac_first_codes[] = {{"1", 0, 1}};
// After the first coefficient "10" means end of block, so run 0, level 1 needs the second bit.
inline constexpr code ac_next_codes[] = {{"11", 0, 1}};

// Indexed by the top four bits. Slots 4..7 come from the common list, and slots 8..15 depend on
// whether this is the first coefficient. Slots 0..3 stay AC_UNUSED because codes starting with 00
// are longer than four bits; lookups must start at slot 4.
constexpr std::array<uint16_t, 16> ac_top(bool first) {
    std::array<uint16_t, 16> t{};
    for (auto& w : t) w = AC_UNUSED;
    fill(t, ac_codes, 16, 12, 0, 4, 16, ac_word);
    if (first) {
        fill(t, ac_first_codes, 16, 12, 0, 8, 16, ac_word);
    } else {
        // Slots 8..11 are the four values that begin with "10". They are written directly because
        // end of block has a marker word, not a run and level.
        for (int s = 8; s < 12; ++s) t[size_t(s)] = AC_EOB;
        fill(t, ac_next_codes, 16, 12, 0, 12, 16, ac_word);
    }
    return t;
}

// Indexed by the top eight bits, for codes of five to eight bits. The upper limit of 64 drops the
// shorter codes, which begin with 01 and belong to the four-bit table.
constexpr std::array<uint16_t, 64> ac_64() {
    std::array<uint16_t, 64> t{};
    for (auto& w : t) w = AC_UNUSED;
    fill(t, ac_codes, 16, 8, 0, 4, 64, ac_word);
    // Slots 4..7 are the bytes 0000 01xx, the six-bit escape code followed by any two bits. No
    // listed code begins that way, so nothing is overwritten.
    for (int s = 4; s < 8; ++s) t[size_t(s)] = AC_ESCAPE;
    return t;
}

}  // namespace vlc_detail

// get_mba_inc: 11 bits peeked.
inline constexpr auto mba_inc_short = vlc_detail::pairs<16>(vlc_detail::mba_codes, 11, 6, 0);
// Covers the peeked values 24..127, which is 104 slots, with 24 subtracted from the index. Slot 0
// is therefore 0000 0011 000, an increment of 33, and every slot is filled.
inline constexpr auto mba_inc_long = vlc_detail::pairs<104>(vlc_detail::mba_codes, 11, 0, 24);
// get_mb_type_p / _b: 6 bits peeked.
inline constexpr auto mb_type_p_short = vlc_detail::pairs<8>(vlc_detail::mb_type_p_codes, 6, 3, 0);
// Serves peeked values 1..7. Slot 0 stays empty because no code is all zeros, so the decoder
// rejects 0 before the lookup.
inline constexpr auto mb_type_p_long = vlc_detail::pairs<8>(vlc_detail::mb_type_p_codes, 6, 0, 0);
// Four bits of index rather than the three for P, since B pictures have four-bit codes such as
// 0010 and 0011.
inline constexpr auto mb_type_b_short = vlc_detail::pairs<16>(vlc_detail::mb_type_b_codes, 6, 2, 0);
inline constexpr auto mb_type_b_long = vlc_detail::pairs<8>(vlc_detail::mb_type_b_codes, 6, 0, 0);
// get_motion_code: 9 bits peeked after the leading 0.
inline constexpr auto motion_short = vlc_detail::pairs<8>(vlc_detail::motion_codes, 9, 6, 0);
// Only slots 3..7 are filled, for the codes of five and six bits. Slots 0..2 belong to longer
// codes, found in motion_long.
inline constexpr auto motion_mid = vlc_detail::pairs<8>(vlc_detail::motion_codes, 9, 3, 0);
// Covers the peeked values 12..23, the codes of eight and nine bits: slot 0 is motion code 16, and
// slots 10 and 11 are both motion code 8.
inline constexpr auto motion_long = vlc_detail::pairs<12>(vlc_detail::motion_codes, 9, 0, 12);
// get_cbp: 9 bits peeked.
inline constexpr auto cbp_short = vlc_detail::pairs<32>(vlc_detail::cbp_codes, 9, 4, 0);
// Slots 4..63 are filled; the four below are shared by nine-bit codes or by none, so peeked values
// under 8 go to cbp_long.
inline constexpr auto cbp_mid = vlc_detail::pairs<64>(vlc_detail::cbp_codes, 9, 1, 0);
// Only slots 2..7 hold codes, which is why get_cbp treats peeked values 0 and 1 as invalid.
inline constexpr auto cbp_long = vlc_detail::pairs<8>(vlc_detail::cbp_codes, 9, 0, 0);
// get_dc_diff_lum / _chrom: 7 / 8 bits peeked; the value is the size.
inline constexpr auto dc_size_lum = vlc_detail::pairs<128>(vlc_detail::dc_lum_codes, 7, 0, 0);
inline constexpr auto dc_size_chrom = vlc_detail::pairs<256>(vlc_detail::dc_chrom_codes, 8, 0, 0);
// getAC: 16 bits peeked, one table per range.
inline constexpr auto ac_first = vlc_detail::ac_top(true);    // w >> 12
inline constexpr auto ac_next = vlc_detail::ac_top(false);    // w >> 12
inline constexpr auto ac_table_8 = vlc_detail::ac_64();        // w >> 8
// Ten-bit codes sit in slots 8..15 by w >> 6 and twelve-bit codes in 16..31 by w >> 4. So 0000
// 0010 10 is slot 10 and 0000 0001 1101 is slot 29, and the two lengths cannot collide.
inline constexpr auto ac_table_10_12 = vlc_detail::ac_table(vlc_detail::ac_codes, 6, 8, 16, 4, 16, 32);
// This table and the three after it each hold one code length, 13 to 16 bits. Every such code ends
// in five bits with the first of them set, so its slot lies in 16..31 and all sixteen are filled.
// The shift here must match the one getAC_long uses.
inline constexpr auto ac_table_13 = vlc_detail::ac_table(vlc_detail::ac_codes, 3, 16, 32);
inline constexpr auto ac_table_14 = vlc_detail::ac_table(vlc_detail::ac_codes, 2, 16, 32);
inline constexpr auto ac_table_15 = vlc_detail::ac_table(vlc_detail::ac_codes, 1, 16, 32);
inline constexpr auto ac_table_16 = vlc_detail::ac_table(vlc_detail::ac_codes, 0, 16, 32);

// getAC's common case in one look-up by the peeked value >> 8: the w >> 12 slot for
// 64..255, the 64-slot table for 4..63 (escape included); AC_LONG for every longer code.
constexpr uint16_t AC_LONG = 0xFFF0;
// Merges the four-bit and eight-bit tables under one byte index; a four-bit slot is repeated for
// the 16 bytes that share its upper half.
constexpr std::array<uint16_t, 256> ac_by_byte(bool first) {
    std::array<uint16_t, 256> t{};
    for (size_t v = 0; v < 256; ++v) {
        uint16_t e = v >= 64 ? (first ? ac_first : ac_next)[v >> 4] : v >= 4 ? ac_table_8[v] : AC_LONG;
        // Anything that eight bits cannot settle becomes AC_LONG, so that getAC passes it to
        // getAC_long, which peeks 16 bits and alone decides whether a code is invalid.
        t[v] = (e < 0x8000 || e == AC_EOB || e == AC_ESCAPE) ? e : AC_LONG;
    }
    return t;
}
// The two tables differ only from byte 128 up: 80h is run 0, level 1 in this one and end of block
// in the next.
inline constexpr auto ac_first_by_byte = ac_by_byte(true);
inline constexpr auto ac_next_by_byte = ac_by_byte(false);

}  // namespace torvo
