// Output set-up, and the rows due for display handed to the method chosen with -d.
#include "mpeg/output/output.h"
#include <algorithm>
#include <new>
#include "mpeg/adapter/adapter.h"
#include "mpeg/audio/audio.h"
#include "mpeg/output/methods.h"
#include "mpeg/output/palette.h"
#include "mpeg/output/picture.h"
#include "mpeg/output/raw_writer.h"

namespace torvo {

void init_output(Context& c) {
    const Settings& s = c.settings;
    OutputState& o = c.output;
    int width = picture_width(c), height = picture_height(c);
    bool true_colour = s.dither == Dither::truecolor;
    raw_frame_size(c, width, height, true_colour);  // a picture of no pixels ends here

    if (!s.screen_only) write_raw_header(c, uint16_t(width), uint16_t(height), true_colour);
    o.palette = build_palette(s.dither == Dither::gray, s.restricted_range == Palette::restricted_range);
    if (!s.screen_only && !true_colour) out_bytes(c, o.palette.data(), o.palette.size());
    for (size_t i = 0; i < o.palette.size(); ++i) o.dac_table[i] = uint8_t(o.palette[i] >> 2);

    if (s.adapter != Adapter::none) {
        c.adapter.line_buf.resize(size_t(width) * (s.true_colour ? 3 : 1));
        set_graphics_mode(c, width, height);
        if (!s.true_colour) load_dac(c, o.dac_table.data());
    }
}

// On screen, pictures keep to the sequence's picture_rate: a host decodes far faster
// than real time. Called as each picture's first rows go out.
static void pace_picture(Context& c) {
    uint64_t period = picture_period_us(c);
    if (period == 0) return;
    OutputState& o = c.output;
    uint64_t now = c.machine.now_us();
    if (o.paced) {
        uint64_t due = o.last_picture_us + period;
        now = c.machine.wait_until_us(due, now);
        // Behind by more than a picture (a slow host): start counting afresh.
        o.last_picture_us = now - due > period ? now : due;
    } else {
        o.paced = true;
        o.last_picture_us = now;
    }
    audio_picture_shown(c, o.last_picture_us);
    c.machine.service();
}

// Lines for the NUL device alone need not be made: what a user times as decoding to
// /dev/null is the decoding.
bool lines_unseen(const Context& c) { return c.output.discard && c.settings.adapter == Adapter::none; }

namespace {

// The rows of `shown` as the methods take them; false when it has none to show.
bool shown_rows(const Context& c, const frame_store& shown, RowSource& src, int& rows) {
    const DecoderState& d = c.decoder;
    if (!shown.y || lines_unseen(c)) return false;
    src.y = shown.y, src.cb = shown.cb, src.cr = shown.cr;
    src.width = std::min(picture_width(c), int(d.coded_width));
    src.y_stride = d.coded_width;
    src.c_stride = d.coded_width / 2;
    rows = std::min(int(c.stream.stream_params.vertical_size), int(d.coded_height));
    return src.width > 0 && rows > 0;
}

// Grey without a screen is the luma itself: where its lines lie one after another, the
// whole picture goes to the file at once, the writes the same.
bool whole_luma(const Context& c, const RowSource& src) {
    return c.settings.dither == Dither::gray && c.settings.adapter == Adapter::none && !c.settings.screen_only &&
           src.width == src.y_stride;
}

}  // namespace

int rows_to_convert_ahead(Context& c, const frame_store& shown) {
    OutputState& o = c.output;
    const Dither method = c.settings.dither;
    RowSource src;
    int rows = 0;
    if (!shown_rows(c, shown, src, rows) || whole_luma(c, src)) return 0;
    if (c.machine.worker_count() < 2 || (method != Dither::ordered && method != Dither::truecolor)) return 0;
    try {
        o.ahead.resize(size_t(src.width) * (method == Dither::truecolor ? 3 : 1) * size_t(rows));
    } catch (const std::bad_alloc&) {
        return 0;  // the lines are converted as they go out
    }
    if (method == Dither::ordered && !o.ordered_ready) build_ordered_tables(c);
    return rows;
}

void convert_ahead(const Context& c, const frame_store& shown, int first, int end, uint8_t* lines) {
    RowSource src;
    int rows = 0;
    shown_rows(c, shown, src, rows);
    const bool truecolor = c.settings.dither == Dither::truecolor;
    const size_t bytes = size_t(src.width) * (truecolor ? 3 : 1);
    for (int r = first; r < std::min(end, rows); ++r)
        (truecolor ? truecolor_line : ordered_line)(c, src, r, r, lines + size_t(r) * bytes);
}

void rows_ahead_ready(Context& c, int rows) {
    c.output.ahead_rows = rows;
    c.output.ahead_bytes = rows > 0 ? c.output.ahead.size() / size_t(rows) : 0;
}

void convert_rows_ahead(Context& c, const frame_store& shown) {
    const int rows = rows_to_convert_ahead(c, shown);
    if (rows == 0) return;
    // A band of rows per task, on as many threads as the decoder's pictures use.
    const size_t tasks = size_t(std::max(1, std::min(c.machine.worker_count(), rows / 16)));
    const Context& reader = c;
    uint8_t* const lines = c.output.ahead.data();
    c.machine.run_parallel(tasks, [&](size_t k) {
        convert_ahead(reader, shown, int(k * size_t(rows) / tasks), int((k + 1) * size_t(rows) / tasks), lines);
    }, -1);
    rows_ahead_ready(c, rows);
}

void send_rows_ahead(Context& c, const frame_store& shown) {
    RowSource src;
    int rows = 0;
    if (!shown_rows(c, shown, src, rows) || !whole_luma(c, src)) return;
    out_bytes(c, src.y, size_t(src.width) * size_t(rows));
    c.output.rows_sent_ahead = rows;
}

void convert_rows_ahead_end(Context& c) { c.output.ahead_rows = c.output.rows_sent_ahead = 0; }

void output_rows(Context& c, int row_y, int nlines) {
    const DecoderState& d = c.decoder;
    const bool b_picture = picture_type(c) == 3;
    RowSource src;
    // A later sequence header may announce a larger picture than the stores hold.
    src.width = std::min(picture_width(c), int(d.coded_width));
    nlines = std::min(nlines, b_picture ? 16 : d.coded_height - row_y);
    src.y_stride = d.coded_width;
    src.c_stride = d.coded_width / 2;
    if (b_picture) {
        src.y = d.row_buf_y;
        src.cb = d.row_buf_cb;
        src.cr = d.row_buf_cr;
    } else if (d.old_ref.y) {
        src.y = d.old_ref.y + size_t(row_y) * size_t(d.coded_width);
        src.cb = d.old_ref.cb + size_t(row_y / 2) * size_t(d.coded_width / 2);
        src.cr = d.old_ref.cr + size_t(row_y / 2) * size_t(d.coded_width / 2);
    }
    if (!src.y || nlines <= 0 || lines_unseen(c)) return;
    // Rows of one picture come top to bottom: a row at or above the last one starts the
    // next picture (its first rows may have been lost to a decoding error).
    if (c.settings.adapter != Adapter::none && row_y <= c.output.last_output_row) pace_picture(c);
    c.output.last_output_row = row_y;

    switch (c.settings.dither) {
    case Dither::fs2: dither_fs2(c, src, row_y, nlines); break;
    case Dither::fs4: dither_fs4(c, src, row_y, nlines); break;
    case Dither::gray: dither_gray(c, src, row_y, nlines); break;
    case Dither::truecolor: dither_truecolor(c, src, row_y, nlines); break;
    default: dither_ordered(c, src, row_y, nlines); break;
    }
}

}  // namespace torvo
