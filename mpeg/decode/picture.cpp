// The picture and slice loop: slices one after the other, runs of macroblocks, and the
// resynchronisation at the next start code after an invalid code.
#include <utility>
#include "mpeg/decode/decode.h"
#include "mpeg/decode/reconstruct.h"
#include "mpeg/player/console.h"
#include "mpeg/stream/bitreader.h"
#include "mpeg/stream/headers.h"

namespace torvo {

namespace {

// A picture of a coding type the decoder does not know: its slices are passed over, so
// the header parser goes on at the next picture, group or sequence start code.
void skip_picture(Context& c) {
    if (!c.settings.quiet)
        out_printf(c, "Unknown pict_type %d (picture skipped)\n", params(c).pict_type);
    for (;;) {
        next_start_code(c);
        if (!is_slice_start_code(showbits(c, 32))) return;
        flushbits(c, 32);
    }
}

}  // namespace

void decode_picture(Context& c) {
    DecoderState& d = c.decoder;
    fill_row_buffers(d);
    d.mb_count = int32_t(d.mb_width) * d.mb_height;
    d.mba = 0;
    d.decode_error = 0;
    for (;;) {
        if (showbits(c, 23) != 0 && !d.decode_error) {
            if (d.mba >= d.mb_count) {
                if (!c.settings.quiet) out_printf(c, "Too many macroblocks in picture\n");
                return;
            }
            int16_t inc = get_mba_inc(c);
            if (d.decode_error) continue;
            if (c.settings.verbose > 2) out_printf(c, "  MBAinc=%d\n", inc);
            if (!decode_macroblock(c, inc)) return;
            continue;
        }
        d.decode_error = 0;
        if (d.mba >= d.mb_count) return;
        next_start_code(c);
        uint32_t code = showbits(c, 32);
        if (!is_slice_start_code(code)) {
            if (!c.settings.quiet) out_printf(c, "Premature end of frame\n");
            return;
        }
        flushbits(c, 32);
        const int vertical_position = int(code & 0xFF);
        read_slice_header(c, vertical_position);
        d.dc_pred_y = d.dc_pred_cb = d.dc_pred_cr = 0;
        d.pmv_forw_h = d.pmv_forw_v = d.pmv_back_h = d.pmv_back_v = 0;
        int16_t inc = get_mba_inc(c);
        if (d.decode_error) continue;
        if (c.settings.verbose > 2) out_printf(c, "  MBAinc=%d\n", inc);
        d.mba = (vertical_position - 1) * int32_t(d.mb_width) + inc - 1;
        if (!decode_macroblock(c, 1)) return;
    }
}

void start_picture(Context& c) {
    DecoderState& d = c.decoder;
    const int type = params(c).pict_type;
    if (type < 1 || type > 4) {
        skip_picture(c);
        return;
    }
    if (type != 3) std::swap(d.old_ref, d.new_ref);
    if (!decode_picture_parallel(c)) decode_picture(c);
}

}  // namespace torvo
