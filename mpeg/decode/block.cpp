// Block coefficients as a (position, value) list, DC prediction, and the two inverse
// quantisers with mismatch control.
#include <algorithm>
#include <array>
#include <cstdlib>
#include "mpeg/decode/code_bits.h"
#include "mpeg/decode/reconstruct.h"
#include "mpeg/player/console.h"
#include "mpeg/stream/tables.h"

namespace torvo {

namespace {

// The codes of up to eight bits and their sign, looked up by the next nine bits: the
// length with the sign in the low byte, run + 1 in the next (each byte holds its field
// alone), and for the inverse quantiser the level's factor in the top byte (2 x
// magnitude, plus 1 in a non-intra block, negative for a negative level) and in bits
// 16-23 the bias that, added to the factor times the matrix entry, makes the shift by
// four round towards zero and the result odd (see dequantised_plain). Every other slot has
// kSpecial set and its word of the byte table in bits 16-31.
constexpr uint32_t kSpecial = 0x80;
constexpr uint32_t special(uint16_t e) { return uint32_t(e) << 16 | kSpecial; }
constexpr std::array<uint32_t, 512> with_factor(const std::array<uint16_t, 256>& by_byte, bool intra) {
    std::array<uint32_t, 512> t{};
    for (uint32_t v = 0; v < 512; ++v) {
        const uint16_t e = by_byte[v >> 1];
        if (e >= 0x8000) {
            t[v] = special(e);
            continue;
        }
        const uint32_t length = (e & 15u) + 1;
        const bool negative = (v >> (8 - length)) & 1;
        const int factor = (negative ? -1 : 1) * (2 * int((e >> 4) & 63u) + (intra ? 0 : 1));
        const int bias = negative ? 15 : -16;
        t[v] = (length + 1) | ((e >> 10) + 1u) << 8 | uint32_t(uint8_t(bias)) << 16 | uint32_t(uint8_t(factor)) << 24;
    }
    return t;
}
// A non-intra block's first coefficient has a table of its own; an intra block's first
// AC coefficient is looked up as the ones after it.
constexpr auto ac_first_non_intra = with_factor(ac_first_by_byte, false);
constexpr auto ac_next_non_intra = with_factor(ac_next_by_byte, false);
constexpr auto ac_next_intra = with_factor(ac_next_by_byte, true);
constexpr int factor_of(uint32_t e) { return int32_t(e) >> 24; }
constexpr int magnitude_of(uint32_t e) { return (factor_of(e) < 0 ? -factor_of(e) : factor_of(e)) >> 1; }
// The largest magnitude those codes give.
constexpr int kShortLevelMax = [] {
    int top = 0;
    for (const auto* table : {&ac_first_non_intra, &ac_next_non_intra, &ac_next_intra})
        for (uint32_t e : *table)
            if (!(e & kSpecial)) top = std::max(top, magnitude_of(e));
    return top;
}();

// The inverse quantiser's product for a magnitude and its matrix entry times quant_scale.
template <bool Intra>
inline int32_t product(int magnitude, int32_t m) {
    return Intra ? (magnitude * m) >> 3 : ((2 * magnitude + 1) * m) >> 4;
}

// The products are formed in 32 bits and the result saturated to -2048..2047, so no
// value wraps and the inverse DCT receives in-range values. Mismatch control makes a
// nonzero magnitude odd: (a - 1) | 1 is a - 1 for an even a and a itself for an odd one.
// A nonzero level comes as its magnitude and sign, as the code tables give it (sign: 0,
// or -1 for a negative level); m is the matrix entry times quant_scale.
template <bool Intra>
inline int16_t dequantised(int magnitude, int sign, int32_t m) {
    int32_t a = product<Intra>(magnitude, m);
    if (a != 0) a = (a - 1) | 1;
    a = std::min(a, 2047 - sign);
    return int16_t((a ^ sign) - sign);
}

// The same from a short code's table word, where the product is known to lie in
// 1..2047: f * m (f the word's factor) is the product before its shift by four, signed
// as the level, and the word's bias b (-16 for a positive level, 15 for a negative one)
// makes (f * m + b) >> 4 the product less one, or the negated product: an or with 1
// then makes either odd as above.
inline int16_t dequantised_plain(uint32_t e, int32_t m) {
    return int16_t(((factor_of(e) * m + int8_t(e >> 16)) >> 4) | 1);
}

// One nonzero level v with its matrix entry w and quant_scale q.
template <bool Intra>
inline int16_t dequantised(int v, int16_t w, int32_t q) {
    return dequantised<Intra>(std::abs(v), -int(v < 0), int32_t(uint16_t(w)) * q);
}

// The matrix of the block's kind times quant_scale in transmission order, worked out
// again only when either has changed. It is plain when no magnitude of a short code
// gives a product of 0 or one above 2047 at any of the block's AC positions: there a
// short code's value needs neither test.
template <bool Intra>
const scaled_matrix& scaled(Context& c) {
    const StreamParams& p = params(c);
    scaled_matrix& s = c.decoder.scaled[Intra];
    if (s.q != p.quant_scale || s.serial != p.matrix_serial) {
        const int16_t* w = Intra ? p.intra_quantizer_matrix : p.non_intra_quantizer_matrix;
        s.q = p.quant_scale;
        s.serial = p.matrix_serial;
        for (int i = 0; i < 64; ++i) s.m[i] = int32_t(uint16_t(w[zigzag[i]])) * s.q;
        // The products grow with the entry: the smallest and the largest entry decide.
        const auto [lo, hi] = std::minmax_element(s.m + Intra, s.m + 64);
        s.plain = product<Intra>(1, *lo) != 0 && product<Intra>(kShortLevelMax, *hi) <= 2047;
    }
    return s;
}

}  // namespace

scaled_matrix::scaled_matrix() {
    for (int i = 0; i < 64; ++i) pos[i] = uint8_t(transposed(zigzag[i]));
}

namespace {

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
// put at its position in block (all zeros before) instead of into the list's values.
template <bool Dequant, bool Intra, bool Plain = false>
[[gnu::always_inline]] inline void coefficients(Context& c, int comp, coef_list& l, int16_t* __restrict block,
                                                const scaled_matrix* sm = nullptr) {
    const int32_t* m = Dequant ? sm->m : nullptr;
    DecoderState& d = c.decoder;
    int zeros = 0;
    l.ncoeff = 0;
    ptrdiff_t i = -1;  // the transmission index of the last coefficient
    // The bit window and its count are held here, written back before anything else
    // reads them.
    StreamState& s = c.stream;
    uint64_t window = s.window;
    int nbits = s.nbits;
    if constexpr (Intra) {
        // The size code and the differential lie in the window: taken from it in one
        // go, then topped up once.
        int16_t& pred = comp < 4 ? d.dc_pred_y : comp == 4 ? d.dc_pred_cb : d.dc_pred_cr;
        WindowBits b(c);
        const int16_t diff = comp < 4 ? dc_differential(c, b, dc_size_lum.data(), 7, kDcLumInvalid)
                                      : dc_differential(c, b, dc_size_chrom.data(), 8, kDcChromInvalid);
        pred = int16_t(pred + diff);
        if constexpr (!Dequant) l.coef_val[0] = pred;
        if (d.decode_error) return;
        window = b.window, nbits -= b.used;
        top_up(c, window, nbits);
        if (pred != 0) {
            l.coef_pos[0] = 0;
            l.ncoeff = 1;
            if constexpr (Dequant) block[0] = dequantised_dc(pred);
        }
        // D pictures carry the DC coefficient only: no AC codes and no end of block.
        if (params(c).pict_type == 4) {
            s.window = window, s.nbits = nbits;
            return;
        }
        i = 0;
    }
    int n = l.ncoeff;
    const uint32_t* const next = (Intra ? ac_next_intra : ac_next_non_intra).data();
    const uint32_t* table = Intra ? next : ac_first_non_intra.data();
    // A coefficient run + 1 positions on from i: false (the block left on its error) when
    // that is past the end.
    auto advance = [&](ptrdiff_t run1) {
        i += run1;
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
        if constexpr (Dequant) return dequantised<Intra>(magnitude, sign, m[i]);
        else return int16_t((magnitude ^ sign) - sign);
    };
    auto top_up_here = [&] { top_up(c, window, nbits); };
    for (;;) {
        int16_t value;
        const uint32_t e = table[window >> 55];
        // The codes of up to eight bits and their sign come first: they are most of them.
        if (!(e & kSpecial)) [[likely]] {
            const int length = int(e & 255);
            window <<= length;
            nbits -= length;
            top_up_here();
            if (!advance(ptrdiff_t(e >> 8 & 255))) [[unlikely]] return;
            if constexpr (Plain) value = dequantised_plain(e, m[i]);
            else value = value_of(magnitude_of(e), int32_t(e) >> 31);
        } else if (e == special(AC_EOB)) {
            window <<= 2, nbits -= 2;
            top_up_here();
            s.window = window, s.nbits = nbits;
            l.ncoeff = int16_t(n);
            if (Dequant && zeros) report_zero_levels(c, zeros);
            return;
        } else {
            uint16_t w = uint16_t(e >> 16);
            if (w == AC_LONG) w = long_code(uint32_t(window >> 48));
            if (w < 0x8000) {
                // A code of nine to sixteen bits: its length, then its sign bit as a mask.
                const int length = (w & 15) + 1;
                const int64_t signed_window = int64_t(window << length);
                const int sign = int(signed_window >> 63);
                window = uint64_t(signed_window) << 1;
                nbits -= length + 1;
                top_up_here();
                if (!advance((w >> 10) + 1)) return;
                value = value_of((w >> 4) & 63, sign);
            } else {
                int run, level;
                if (w == AC_ESCAPE) {
                    // Escape, run and level all lie in the window (at least 32 valid bits,
                    // at most 28 used): taken in one step, as getAC's reads one after
                    // another would.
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
                    getAC(c, run16, level16, i < 0);
                    window = s.window, nbits = s.nbits;
                    if (d.decode_error || run16 == 64) {
                        l.ncoeff = int16_t(n);
                        if (Dequant && !d.decode_error) report_zero_levels(c, zeros);
                        return;
                    }
                    run = run16, level = level16;
                }
                if (!advance(run + 1)) return;
                zeros += level == 0;
                value = level == 0 ? int16_t(0) : value_of(std::abs(level), -int(level < 0));
            }
        }
        const int pos = Dequant ? sm->pos[i] : zigzag[i];
        l.coef_pos[n] = int16_t(pos);
        if constexpr (Dequant) block[pos] = value;
        else l.coef_val[n] = value;
        ++n;
        table = next;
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
        else l.coef_val[k] = dequantised<intra>(v, w[l.coef_pos[k]], q);
    }
    report_zero_levels(c, zeros);
}

template <bool Intra>
[[gnu::always_inline]] inline void dequantised_block(Context& c, int comp, int16_t* block, coef_list& list) {
    const scaled_matrix& s = scaled<Intra>(c);
    if (s.plain) coefficients<true, Intra, true>(c, comp, list, block, &s);
    else coefficients<true, Intra>(c, comp, list, block, &s);
}

}  // namespace

void decode_block(Context& c, int comp, int intra) {
    if (intra) coefficients<false, true>(c, comp, c.decoder.coefs, nullptr);
    else coefficients<false, false>(c, comp, c.decoder.coefs, nullptr);
}

void decode_dequantised_block(Context& c, int comp, int intra, int16_t* block, coef_list& list) {
    if (intra) dequantised_block<true>(c, comp, block, list);
    else dequantised_block<false>(c, comp, block, list);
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
