// Macroblock layer: type, quantiser, motion vectors, coded block pattern and blocks,
// then reconstruction into the row buffers and the end of each macroblock row.
#include <algorithm>
#include <cstring>
#include "mpeg/decode/code_bits.h"
#include "mpeg/decode/reconstruct.h"
#include "mpeg/player/console.h"
#include "mpeg/simd.h"
#include "mpeg/stream/bitreader.h"

namespace torvo {

namespace {

// The first coded block of a coded block pattern's bits (32 block 0 .. 1 block 5, at
// least one set): blocks are decoded and stored in the order 0 to 5.
inline int first_block(unsigned coded) { return __builtin_clz(coded) - 26; }

// A motion vector's two codes and residuals into codes; false when a code was invalid.
template <class Bits>
bool read_vector_codes(Context& c, Bits& b, int r_size, int16_t (&codes)[4]) {
    for (int k = 0; k < 4; k += 2) {
        codes[k] = motion_code(c, b);
        if (c.decoder.decode_error) return false;
        codes[k + 1] = (r_size > 0 && codes[k] != 0) ? int16_t(b.get(r_size)) : int16_t(0);
    }
    return true;
}

// One motion vector (horizontal, then vertical) and its traces; false when a code was
// invalid. dir names the direction in the traces: "forw" or "back".
bool read_vector(Context& c, const char* dir, int r_size_code, int full, int16_t& pmv_h,
                 int16_t& pmv_v, int16_t& h, int16_t& v) {
    // The forbidden f_code 0 (r_size -1) decodes as f_code 1.
    const int r_size = std::clamp(r_size_code, 0, 6);
    int16_t codes[4];
    // Two codes and residuals take at most 34 bits.
    bool read;
    if (c.stream.nbits >= 34) {
        WindowBits b(c);
        read = read_vector_codes(c, b, r_size, codes);
        b.done();
    } else {
        StreamBits b{c};
        read = read_vector_codes(c, b, r_size, codes);
    }
    if (!read) return false;
    h = recon_motion_vector(pmv_h, r_size, codes[0], codes[1], full);
    v = recon_motion_vector(pmv_v, r_size, codes[2], codes[3], full);
    if (c.settings.verbose > 3)
        out_printf(c, "   h_%s_code=%d, h_%s_r=%d, v_%s_code=%d, v_%s_r=%d\n", dir, codes[0], dir,
                   codes[1], dir, codes[2], dir, codes[3]);
    if (c.settings.verbose > 2) out_printf(c, "  h_%s=%d,v_%s=%d\n", dir, h, dir, v);
    return true;
}

// The coded part of a macroblock up to its blocks; false when it was left on an error.
bool read_macroblock(Context& c) {
    DecoderState& d = c.decoder;
    auto& sp = params(c);
    const int verbose = c.settings.verbose;
    int16_t type;
    switch (sp.pict_type) {
        case 1: type = get_mb_type_i(c); break;
        case 2: type = get_mb_type_p(c); break;
        case 3: type = get_mb_type_b(c); break;
        default: type = get_mb_type_d(c); break;
    }
    if (d.decode_error) return false;
    d.macroblock_type = type;
    if (verbose > 2) out_printf(c, "  macroblock_type=%d\n", type);
    if (type & MB_QUANT) {
        sp.quant_scale = int16_t(getbits(c, 5));
        if (verbose > 2) out_printf(c, "  quant_scale (mb) %d\n", sp.quant_scale);
    }
    if ((type & MB_FORWARD) && !read_vector(c, "forw", sp.forw_r_size, sp.full_forw, d.pmv_forw_h,
                                            d.pmv_forw_v, d.h_forw, d.v_forw))
        return false;
    if ((type & MB_BACKWARD) && !read_vector(c, "back", sp.back_r_size, sp.full_back, d.pmv_back_h,
                                             d.pmv_back_v, d.h_back, d.v_back))
        return false;
    const bool intra = type & MB_INTRA;
    if (intra || (sp.pict_type == 2 && !(type & MB_FORWARD)))
        d.pmv_forw_h = d.pmv_forw_v = d.h_forw = d.v_forw = 0;
    if (intra) d.pmv_back_h = d.pmv_back_v = 0;
    if (type & MB_PATTERN) {
        d.cbp = get_cbp(c);
        if (d.decode_error) return false;
    } else {
        d.cbp = intra ? 63 : 0;
    }
    if (verbose > 2) out_printf(c, "  cbp=%d\n", d.cbp);
    // A block that is not coded has no residual: its prediction is stored as it is. The
    // coded ones are transformed as they are stored (reconstruct_block), which leaves
    // their blocks all zeros again; a macroblock left on an error clears them here.
    for (unsigned coded = unsigned(d.cbp) & 63; coded != 0;) {
        const int b = first_block(coded);
        coded ^= 32u >> b;
        coded_block& k = d.mb[b];
        decode_dequantised_block(c, b, intra, k.values, k.coefs);
        if (d.decode_error) {
            for (coded_block& e : d.mb) std::memset(e.values, 0, sizeof e.values);
            return false;
        }
    }
    // A D picture's macroblock ends with its end_of_macroblock bit.
    if (sp.pict_type == 4) get1bit(c);
    if (verbose > 3) {
        out_printf(c, "%3d %02x %2d ", d.mba, type, sp.quant_scale);
        if (type & MB_FORWARD) out_printf(c, "%4d %4d ", d.h_forw, d.v_forw);
        else out_printf(c, "          ");
        if (type & MB_BACKWARD) out_printf(c, "%4d %4d ", d.h_back, d.v_back);
        else out_printf(c, "          ");
        out_printf(c, "%02x\n", d.cbp);
    }
    return true;
}

}  // namespace

bool decode_macroblock(Context& c, int mba_inc) {
    DecoderState& d = c.decoder;
    auto& sp = params(c);
    // The macroblock's column and row, divided out once and then counted along.
    int col = -1, row = 0;
    for (int k = mba_inc; k >= 1;) {
        if (d.mba < 0 || d.mba >= d.mb_count) {
            if (!c.settings.quiet) out_printf(c, "Too many macroblocks in picture\n");
            return false;
        }
        if (col < 0) col = d.mba % d.mb_width, row = d.mba / d.mb_width;
        const int x = 16 * col, y = 16 * row;
        bool coded_intra = false;
        // Skipped macroblocks have no residual: their blocks are their predictions, all
        // with the same vectors, so those of one row are predicted in one go.
        int count = 1;
        if (k == 1) {
            if (!read_macroblock(c)) return true;
            coded_intra = d.macroblock_type & MB_INTRA;
        } else {
            if (sp.pict_type == 2) d.pmv_forw_h = d.pmv_forw_v = d.h_forw = d.v_forw = 0;
            count = std::min({k - 1, d.mb_width - col, d.mb_count - d.mba});
        }
        const int use_forw = sp.pict_type == 2 || (d.macroblock_type & MB_FORWARD);
        const int use_back = (d.macroblock_type & MB_BACKWARD) ? 1 : 0;
        const int cw = d.coded_width;
        // The six blocks' places in the row buffers, or in the picture a worker decodes.
        uint8_t *row_y = d.row_buf_y, *row_cb = d.row_buf_cb, *row_cr = d.row_buf_cr;
        if (d.direct.y) {
            row_y = d.direct.y + size_t(y) * size_t(cw);
            row_cb = d.direct.cb + size_t(y / 2) * size_t(cw / 2);
            row_cr = d.direct.cr + size_t(y / 2) * size_t(cw / 2);
        }
        uint8_t* const dst[6] = {row_y + x,          row_y + x + 8, row_y + 8 * cw + x, row_y + 8 * cw + x + 8,
                                 row_cb + x / 2, row_cr + x / 2};
        if (!coded_intra) {
            d.dc_pred_y = d.dc_pred_cb = d.dc_pred_cr = 0;
            // The prediction is stored as pixels first; a coded block's residual is then
            // added to it.
            store_macroblock_prediction(d, dst, x, y, use_forw | use_back << 1, count);
        }
        for (unsigned coded = k == 1 ? unsigned(d.cbp) & 63 : 0; coded != 0;) {
            const int b = first_block(coded);
            coded ^= 32u >> b;
            reconstruct_block(d, b, dst[b], coded_intra);
        }
        if (x + 16 * count == cw && !d.direct.y) finish_mb_row(c, y, std::clamp(sp.vertical_size - y, 0, 16));
        d.mba += count;
        k -= count;
        if ((col += count) == d.mb_width) col = 0, ++row;
    }
    return true;
}

}  // namespace torvo
