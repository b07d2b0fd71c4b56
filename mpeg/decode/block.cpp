// Block coefficients as a (position, value) list, DC prediction, and the two inverse
// quantisers with mismatch control.
#include <algorithm>
#include <cstdlib>
#include "mpeg/decode/reconstruct.h"
#include "mpeg/player/console.h"
#include "mpeg/stream/tables.h"

namespace torvo {

namespace {

// The products are formed in 32 bits and the result saturated to -2048..2047, so no
// value wraps and the inverse DCT receives in-range values. Mismatch control makes a
// nonzero magnitude odd: (a - 1) | 1 is a - 1 for an even a and a itself for an odd one.
// A nonzero level comes as its magnitude and sign, as the code tables give it (sign: 0,
// or -1 for a negative level); m is the matrix entry times quant_scale.
inline int16_t dequantised(int magnitude, int sign, bool intra, int32_t m) {
    int32_t a = intra ? (magnitude * m) >> 3 : ((2 * magnitude + 1) * m) >> 4;
    if (a != 0) a = (a - 1) | 1;
    a = std::min(a, 2047 - sign);
    return int16_t((a ^ sign) - sign);
}

// One nonzero level v with its matrix entry w and quant_scale q.
inline int16_t dequantised(int v, bool intra, int16_t w, int32_t q) {
    return dequantised(std::abs(v), -int(v < 0), intra, int32_t(uint16_t(w)) * q);
}

// The matrix of the block's kind times quant_scale in transmission order, worked out
// again only when either has changed.
template <bool Intra>
const int32_t* scaled(Context& c) {
    const StreamParams& p = params(c);
    scaled_matrix& s = c.decoder.scaled[Intra];
    if (s.q != p.quant_scale || s.serial != p.matrix_serial) {
        const int16_t* w = Intra ? p.intra_quantizer_matrix : p.non_intra_quantizer_matrix;
        s.q = p.quant_scale;
        s.serial = p.matrix_serial;
        for (int i = 0; i < 64; ++i) s.m[i] = int32_t(uint16_t(w[zigzag[i]])) * s.q;
    }
    return s.m;
}

inline int16_t dequantised_dc(int v) { return int16_t(std::clamp(v * 8, -2048, 2047)); }

// A zero level (an escape can code one) is left as it is, and told with a dot once the
// block's coefficients are all there.
void report_zero_levels(Context& c, int zeros) {
    if (c.decoder.worker) {
        c.decoder.suppressed = c.decoder.suppressed || zeros > 0;
        return;
    }
    for (int k = 0; k < zeros; ++k) out_printf(c, ".");
}

// The entry of a code of nine to sixteen bits (w: the next 16 bits, below 0400h) by the
// position of its first 1; AC_UNUSED where there is none, which getAC reports.
inline uint16_t long_code(uint32_t w) {
    if (w < 0x0010) return AC_UNUSED;
    static constexpr const uint16_t* tables[6] = {ac_table_10_12.data(), ac_table_10_12.data(),
                                                  ac_table_13.data(),    ac_table_14.data(),
                                                  ac_table_15.data(),    ac_table_16.data()};
    static constexpr int shifts[6] = {6, 4, 3, 2, 1, 0};
    const int k = __builtin_clz(w) - 22;  // 0 for 0200h..03FFh, ... 5 for 0010h..001Fh
    return tables[k][w >> shifts[k]];
}

// The coefficient list of one block; with Dequant each value is inverse quantised as it
// is read, exactly as decode_block followed by dequant_intra or dequant_non_intra, and
// also put at its position in block (all zeros before).
template <bool Dequant, bool Intra>
void coefficients(Context& c, int comp, int16_t* __restrict block) {
    DecoderState& d = c.decoder;
    coef_list& l = d.coefs;
    const int32_t* m = Dequant ? scaled<Intra>(c) : nullptr;
    int zeros = 0;
    l.ncoeff = 0;
    int i = 0;
    if constexpr (Intra) {
        int16_t& pred = comp < 4 ? d.dc_pred_y : comp == 4 ? d.dc_pred_cb : d.dc_pred_cr;
        pred = int16_t(pred + (comp < 4 ? get_dc_diff_lum(c) : get_dc_diff_chrom(c)));
        l.coef_val[0] = pred;
        if (d.decode_error) return;
        if (pred != 0) {
            l.coef_pos[0] = 0;
            l.ncoeff = 1;
            if constexpr (Dequant) l.coef_val[0] = block[0] = dequantised_dc(pred);
        }
        // D pictures carry the DC coefficient only: no AC codes and no end of block.
        if (params(c).pict_type == 4) return;
        i = 1;
    }
    // getAC's common case with the bit window and the count held here, written back
    // before anything else reads them.
    StreamState& s = c.stream;
    uint64_t window = s.window;
    int nbits = s.nbits;
    int n = l.ncoeff;
    const uint16_t* table = (i == 0 ? ac_first_by_byte : ac_next_by_byte).data();
    // A coefficient run positions on from i: false (the block left on its error) when
    // that is past the end.
    auto advance = [&](int run) {
        i += run;
        if (i < 64) return true;
        s.window = window, s.nbits = nbits;
        l.ncoeff = int16_t(n);
        if (!c.settings.quiet) out_printf(c, "DCT coeff index (i) out of bounds\n");
        d.decode_error = 1;
        return false;
    };
    // A level as its magnitude and sign (0, or -1 for a negative level), inverse
    // quantised with Dequant; only an escape codes a zero magnitude, which is left as it is.
    auto value_of = [&](int magnitude, int sign) {
        if constexpr (Dequant) return dequantised(magnitude, sign, Intra, m[i]);
        else return int16_t((magnitude ^ sign) - sign);
    };
    // top_up on the window and count held here.
    auto top_up_here = [&] {
        if (nbits >= 40) return;
        s.window = window, s.nbits = nbits;
        top_up(c);
        window = s.window, nbits = s.nbits;
    };
    for (;;) {
        int16_t value;
        uint16_t e = table[window >> 56];
        // The codes of up to eight bits and their sign come first: they are most of them.
        if (e >= 0x8000) [[unlikely]] {
            if (e == AC_LONG) e = long_code(uint32_t(window >> 48));
        }
        if (e < 0x8000) [[likely]] {
            // The code's length, then its sign bit as a mask.
            const int length = (e & 15) + 1;
            const int64_t signed_window = int64_t(window << length);
            const int sign = int(signed_window >> 63);
            window = uint64_t(signed_window) << 1;
            nbits -= length + 1;
            top_up_here();
            if (!advance(e >> 10)) [[unlikely]] return;
            value = value_of((e >> 4) & 63, sign);
        } else if (e == AC_EOB) {
            s.window = window << 2, s.nbits = nbits - 2;
            top_up(c);
            l.ncoeff = int16_t(n);
            if (Dequant && zeros) report_zero_levels(c, zeros);
            return;
        } else {
            int run, level;
            if (e == AC_ESCAPE) {
                // Escape, run and level all lie in the window (at least 32 valid bits, at
                // most 28 used): taken in one step, as getAC's reads one after another would.
                run = int((window >> 52) & 63);
                const int l8 = int((window >> 44) & 255);
                int used = 20;
                if (l8 == 0) level = int((window >> 36) & 255), used = 28;
                else if (l8 == 128) level = int((window >> 36) & 255) - 256, used = 28;
                else level = int8_t(uint8_t(l8));
                window <<= used;
                nbits -= used;
                top_up_here();
            } else {
                int16_t run16 = 0, level16 = 0;
                s.window = window, s.nbits = nbits;
                getAC(c, run16, level16, i == 0);
                window = s.window, nbits = s.nbits;
                if (d.decode_error || run16 == 64) {
                    l.ncoeff = int16_t(n);
                    if (Dequant && !d.decode_error) report_zero_levels(c, zeros);
                    return;
                }
                run = run16, level = level16;
            }
            if (!advance(run)) return;
            zeros += level == 0;
            value = level == 0 ? int16_t(0) : value_of(std::abs(level), -int(level < 0));
        }
        const int pos = zigzag[i];
        l.coef_pos[n] = int16_t(pos);
        l.coef_val[n] = value;
        if constexpr (Dequant) block[pos] = value;
        ++n;
        ++i;
        table = ac_next_by_byte.data();
    }
}

template <bool intra>
void dequantise(Context& c, const int16_t* w, int start) {
    coef_list& l = c.decoder.coefs;
    const int32_t q = params(c).quant_scale;
    int zeros = 0;
    for (int k = start; k < l.ncoeff; ++k) {
        int v = l.coef_val[k];
        if (v == 0) ++zeros;
        else l.coef_val[k] = dequantised(v, intra, w[l.coef_pos[k]], q);
    }
    report_zero_levels(c, zeros);
}

}  // namespace

void decode_block(Context& c, int comp, int intra) {
    if (intra) coefficients<false, true>(c, comp, nullptr);
    else coefficients<false, false>(c, comp, nullptr);
}

void decode_dequantised_block(Context& c, int comp, int intra, int16_t* block) {
    if (intra) coefficients<true, true>(c, comp, block);
    else coefficients<true, false>(c, comp, block);
}

void dequant_intra(Context& c) {
    coef_list& l = c.decoder.coefs;
    int start = 0;
    if (l.ncoeff > 0 && l.coef_pos[0] == 0) {
        l.coef_val[0] = dequantised_dc(l.coef_val[0]);
        start = 1;
    }
    dequantise<true>(c, params(c).intra_quantizer_matrix, start);
}

void dequant_non_intra(Context& c) {
    dequantise<false>(c, params(c).non_intra_quantizer_matrix, 0);
}

}  // namespace torvo
