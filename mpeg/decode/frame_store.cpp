// The two frame stores, the macroblock-row buffers and the rule that puts pictures out
// in display order: an anchor's rows go to new_ref while the same rows of old_ref (the
// previous anchor) go out; a B picture's rows go out straight from the row buffers.
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include "mpeg/decode/decode.h"
#include "mpeg/decode/reconstruct.h"
#include "mpeg/output/output.h"
#include "mpeg/player/console.h"
#include "mpeg/simd.h"

namespace torvo {

void init_frame_stores(Context& c) {
    DecoderState& d = c.decoder;
    const auto& sp = params(c);
    try {
        d.clip_memory.reset(new uint8_t[1024]);
        uint8_t* clip = d.clip_memory.get() + 384;
        for (int i = -384; i < 640; ++i) clip[i] = uint8_t(std::clamp(i, 0, 255));
        d.pixel_clip = clip;

        d.mb_width = int16_t((sp.horizontal_size + 15) / 16);
        d.mb_height = int16_t((sp.vertical_size + 15) / 16);
        d.coded_width = int16_t(16 * d.mb_width);
        d.coded_height = int16_t(16 * d.mb_height);

        const size_t row = 16 * size_t(d.coded_width);
        d.row_memory.reset(new uint8_t[3 * row]());
        d.row_buf_y = d.row_memory.get();
        d.row_buf_cb = d.row_buf_y + row;
        d.row_buf_cr = d.row_buf_cb + row;

        // Cleared, so that a picture predicted from an anchor the stream never supplied
        // is the same on every run.
        const size_t luma = size_t(d.coded_width) * size_t(d.coded_height), chroma = luma / 4;
        d.plane_memory.reset(new uint8_t[2 * (luma + 2 * chroma)]());
        uint8_t* p = d.plane_memory.get();
        d.new_ref = {p, p + luma, p + luma + chroma};
        p += luma + 2 * chroma;
        d.old_ref = {p, p + luma, p + luma + chroma};
    } catch (const std::bad_alloc&) {
        fatal_error(c, "malloc failed\n");
    }
}

}  // namespace torvo

#if TORVO_SSE2
#include "mpeg/decode/block_store_sse2.h"
#else
#include "mpeg/decode/block_store_portable.h"
#endif

namespace torvo {

// dst[k] = pixel_clip[value + 128], computed as the clamp the table holds, so values
// beyond the table clamp the same way.
void put_block(const DecoderState& d, const int16_t* block, uint8_t* dst, int divisor) {
    store_rows(rows_of(block), dst, divisor == 1 ? d.coded_width : d.coded_width / 2);
}

void add_residual(const DecoderState& d, const int16_t* block, uint8_t* dst, int divisor) {
    add_rows(rows_of(block), dst, divisor == 1 ? d.coded_width : d.coded_width / 2);
}

static void rows_out(Context& c, int row_y, int nlines) {
    output_rows(c, row_y, nlines);
    if (c.decoder.row_observer) c.decoder.row_observer(c, row_y, nlines);
}

void finish_mb_row(Context& c, int row_y, int nlines) {
    DecoderState& d = c.decoder;
    if (params(c).pict_type != 3) {
        const size_t w = size_t(d.coded_width);
        std::memcpy(d.new_ref.y + size_t(row_y) * w, d.row_buf_y, 16 * w);
        std::memcpy(d.new_ref.cb + size_t(row_y / 2) * (w / 2), d.row_buf_cb, 4 * w);
        std::memcpy(d.new_ref.cr + size_t(row_y / 2) * (w / 2), d.row_buf_cr, 4 * w);
    }
    if (!d.first_picture) rows_out(c, row_y, nlines);
}

const frame_store& rows_going_out(const Context& c, const frame_store& picture) {
    return c.stream.stream_params.pict_type == 3 ? picture : c.decoder.old_ref;
}

bool begin_picture_output(Context& c, const frame_store& picture) {
    DecoderState& d = c.decoder;
    d.last_row_of = picture;
    return !d.first_picture;
}

void fill_row_buffers(DecoderState& d) {
    const frame_store picture = std::exchange(d.last_row_of, frame_store{});
    if (!picture.y) return;
    const size_t w = size_t(d.coded_width);
    const size_t last = size_t(d.mb_height - 1) * 16;
    std::memcpy(d.row_buf_y, picture.y + last * w, 16 * w);
    std::memcpy(d.row_buf_cb, picture.cb + last / 2 * (w / 2), 4 * w);
    std::memcpy(d.row_buf_cr, picture.cr + last / 2 * (w / 2), 4 * w);
}

void send_picture_output(Context& c, const frame_store& picture) {
    DecoderState& d = c.decoder;
    const size_t w = size_t(d.coded_width);
    const bool b_picture = params(c).pict_type == 3;
    uint8_t* const rows[3] = {d.row_buf_y, d.row_buf_cb, d.row_buf_cr};
    // A B picture's rows go out from the row buffers: these point into the picture
    // meanwhile, and back at the buffers however the output ends, as do the lines
    // converted ahead.
    struct Restore {
        Context& c;
        uint8_t* const* rows;
        ~Restore() {
            DecoderState& d = c.decoder;
            d.row_buf_y = rows[0], d.row_buf_cb = rows[1], d.row_buf_cr = rows[2];
            convert_rows_ahead_end(c);
        }
    } restore{c, rows};
    send_rows_ahead(c, rows_going_out(c, picture));
    for (int row = 0; row < d.mb_height; ++row) {
        const int y = 16 * row;
        if (b_picture) {
            d.row_buf_y = picture.y + size_t(y) * w;
            d.row_buf_cb = picture.cb + size_t(y / 2) * (w / 2);
            d.row_buf_cr = picture.cr + size_t(y / 2) * (w / 2);
        }
        rows_out(c, y, std::clamp(params(c).vertical_size - y, 0, 16));
    }
}

void flush_last_anchor(Context& c) {
    DecoderState& d = c.decoder;
    std::swap(d.old_ref, d.new_ref);
    params(c).pict_type = 1;
    const int height = params(c).vertical_size;
    for (int row_y = 0; row_y < height && row_y < d.coded_height; row_y += 16)
        rows_out(c, row_y, std::min(16, height - row_y));
}

}  // namespace torvo
