// A small MPEG-1 video bit writer for the decoder's tests: codes as bit strings, the
// headers the decoder reads, and intra / non-intra blocks from (run, level) lists.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>
#include "mpeg/decode/vlc_tables.h"

namespace decode_test {

struct BitWriter {
    std::vector<uint8_t> bytes;
    uint32_t acc = 0;
    int n = 0;

    void put(uint32_t v, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            acc = (acc << 1) | ((v >> i) & 1);
            if (++n == 8) {
                bytes.push_back(uint8_t(acc));
                acc = 0;
                n = 0;
            }
        }
    }
    // '0' and '1' characters; anything else (blanks) is ignored.
    void bits(const std::string& s) {
        for (char ch : s)
            if (ch == '0' || ch == '1') put(uint32_t(ch - '0'), 1);
    }
    void align() {
        while (n != 0) put(0, 1);
    }
    void start_code(uint32_t code) {
        align();
        put(0x000001, 24);
        put(code & 0xFF, 8);
    }

    // Headers. Sizes and f_codes as the stream codes them.
    void sequence_header(int width, int height, const uint8_t* intra = nullptr,
                         const uint8_t* non_intra = nullptr) {
        start_code(0x1B3);
        put(uint32_t(width), 12);
        put(uint32_t(height), 12);
        put(1, 4);           // aspect ratio
        put(3, 4);           // 25 pictures/s
        put(0x3FFFF, 18);    // variable bit rate
        put(1, 1);           // marker
        put(20, 10);         // vbv buffer size
        put(0, 1);           // constrained parameters
        put(intra ? 1 : 0, 1);
        if (intra) for (int k = 0; k < 64; ++k) put(intra[k], 8);  // in transmission order
        put(non_intra ? 1 : 0, 1);
        if (non_intra) for (int k = 0; k < 64; ++k) put(non_intra[k], 8);
    }
    void gop() {
        start_code(0x1B8);
        put(0, 25);
        put(1, 1);  // closed
        put(0, 1);
    }
    void picture(int type, int temporal_ref = 0, int forw_f_code = 1, int full_forw = 0,
                 int back_f_code = 1, int full_back = 0) {
        start_code(0x100);
        put(uint32_t(temporal_ref), 10);
        put(uint32_t(type), 3);
        put(0xFFFF, 16);
        if (type == 2 || type == 3) {
            put(uint32_t(full_forw), 1);
            put(uint32_t(forw_f_code), 3);
        }
        if (type == 3) {
            put(uint32_t(full_back), 1);
            put(uint32_t(back_f_code), 3);
        }
        put(0, 1);  // no extra information
    }
    void slice(int vertical_position, int quant_scale) {
        start_code(uint32_t(vertical_position));
        put(uint32_t(quant_scale), 5);
        put(0, 1);
    }
    void sequence_end() { start_code(0x1B7); }

    // Macroblock layer pieces.
    void mba_inc(int inc) {
        while (inc > 33) {
            bits("0000 0001 000");
            inc -= 33;
        }
        code_for(torvo::vlc_detail::mba_codes, inc);
    }
    void motion_code(int code) {
        if (code == 0) {
            bits("1");
            return;
        }
        bits("0");
        code_for(torvo::vlc_detail::motion_codes, std::abs(code));
        put(code < 0 ? 1 : 0, 1);
    }
    // A vector component as a difference from its predictor, coded with r_size.
    void motion(int delta, int r_size) {
        if (delta == 0) {
            motion_code(0);
            return;
        }
        int a = (delta < 0 ? -delta : delta) - 1;
        int code = (a >> r_size) + 1;
        motion_code(delta < 0 ? -code : code);
        if (r_size > 0) put(uint32_t(a & ((1 << r_size) - 1)), r_size);
    }
    void cbp(int pattern) { code_for(torvo::vlc_detail::cbp_codes, pattern); }
    void dc(int diff, bool luma) {
        int size = 0;
        while ((diff < 0 ? -diff : diff) >= (1 << size)) ++size;
        code_for(luma ? torvo::vlc_detail::dc_lum_codes : torvo::vlc_detail::dc_chrom_codes, size);
        if (size > 0) put(uint32_t(diff < 0 ? diff + (1 << size) - 1 : diff), size);
    }
    // One coefficient; first: the first coefficient of a non-intra block.
    void coefficient(int run, int level, bool first) {
        int mag = level < 0 ? -level : level;
        if (run == 0 && mag == 1) {
            bits(first ? "1" : "11");
            put(level < 0 ? 1 : 0, 1);
            return;
        }
        for (const auto& c : torvo::vlc_detail::ac_codes)
            if (c.value == run && c.level == mag) {
                bits(c.bits);
                put(level < 0 ? 1 : 0, 1);
                return;
            }
        bits("0000 01");
        put(uint32_t(run), 6);
        if (level >= -127 && level <= 127) put(uint32_t(level & 0xFF), 8);
        else if (level > 0) put(uint32_t(level), 16);
        else put(uint32_t(0x8000 | ((level + 256) & 0xFF)), 16);
    }
    void end_of_block() { bits("10"); }
    // A whole block: an intra DC differential (intra) then (run, level) pairs and the end.
    void block(bool intra, bool luma, int dc_diff, const std::vector<std::pair<int, int>>& ac) {
        if (intra) dc(dc_diff, luma);
        bool first = !intra;
        for (auto [run, level] : ac) {
            coefficient(run, level, first);
            first = false;
        }
        end_of_block();
    }

    std::vector<uint8_t> finish(int padding = 16) {
        align();
        for (int i = 0; i < padding; ++i) bytes.push_back(0);
        return bytes;
    }

private:
    template <size_t M>
    void code_for(const torvo::vlc_detail::code (&codes)[M], int value) {
        for (const auto& c : codes)
            if (c.value == value) {
                bits(c.bits);
                return;
            }
        std::abort();
    }
};

}  // namespace decode_test
