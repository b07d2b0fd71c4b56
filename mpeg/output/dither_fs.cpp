// Error-diffusion dithers to the 256-colour palette, left to right on every row, with
// error buffers kept from row to row and from picture to picture.
#include <new>
#include <vector>
#include "mpeg/output/methods.h"
#include "mpeg/player/console.h"

namespace torvo {

namespace {

struct Quantised { int q, e; };

inline Quantised quant_luma(int v) {
    int q = v & 0xF0;
    return {q, v - (q + 8)};
}

inline Quantised quant_chroma(int v) {
    int q = v & 0xC0;
    return {q, v - (q + 32)};
}

// The palette's signed chroma codes from the unsigned bins.
inline uint8_t palette_index(int qy, int qcb, int qcr) {
    return uint8_t((qy | (qcb >> 4) | (qcr >> 6)) ^ 0x0A);
}

// Chroma deviation doubled for the restricted range palette.
inline int chroma_input(int s, int restricted_range) { return (s - 128) * (1 << restricted_range) + 128; }

// The three buffers, all 0 at the first call; a later sequence header may widen the
// picture, and the buffers grow with it.
void error_buffers(Context& c, std::vector<int16_t>& y, std::vector<int16_t>& cb, std::vector<int16_t>& cr,
                   size_t entries, const char* message) {
    if (y.size() >= entries) return;
    try {
        y.resize(entries, 0);
        cb.resize(entries, 0);
        cr.resize(entries, 0);
    } catch (const std::bad_alloc&) {
        fatal_error(c, "%s", message);
    }
}

}  // namespace

void dither_fs2(Context& c, const RowSource& src, int first_row, int count) {
    OutputState& o = c.output;
    error_buffers(c, o.fs2_err_y, o.fs2_err_cb, o.fs2_err_cr, size_t(src.width), "Out of memory in dither_fs2\n");
    int16_t* err_y = o.fs2_err_y.data();
    int16_t* err_cb = o.fs2_err_cb.data();
    int16_t* err_cr = o.fs2_err_cr.data();
    int rr = c.settings.restricted_range == Palette::restricted_range ? 1 : 0;
    for (int j = 0; j < count; ++j) {
        const uint8_t* y = src.luma(j);
        const uint8_t* cbp = src.chroma_b(j);
        const uint8_t* crp = src.chroma_r(j);
        uint8_t* line = begin_line(c, size_t(src.width));
        int carry_y = 0, carry_cb = 0, carry_cr = 0;
        int cb = 128, cr = 128;
        for (int x = 0; x < src.width; ++x) {
            if ((x & 1) == 0) {
                cb = chroma_input(cbp[x / 2], rr);
                cr = chroma_input(crp[x / 2], rr);
            }
            Quantised qy = quant_luma(clip255(y[x] + err_y[x] + carry_y));
            carry_y = qy.e >> 1;
            err_y[x] = int16_t(qy.e - carry_y);
            Quantised qb = quant_chroma(clip255(cb + err_cb[x] + carry_cb));
            carry_cb = qb.e >> 1;
            err_cb[x] = int16_t(qb.e - carry_cb);
            Quantised qr = quant_chroma(clip255(cr + err_cr[x] + carry_cr));
            carry_cr = qr.e >> 1;
            err_cr[x] = int16_t(qr.e - carry_cr);
            line[x] = palette_index(qy.q, qb.q, qr.q);
        }
        emit_line(c, line, size_t(src.width), first_row + j);
    }
}

namespace {

// One component of one pixel of dither_fs4. err[k] is the accumulator of column k - 1,
// in sixteenths.
struct Fs4Component {
    int16_t* err;
    int carry = 0;
    int above = 0;
    template <Quantised (*Quant)(int)>
    int step(int sample, int x) {
        Quantised q = Quant(clip255(sample + ((carry + above) >> 4)));
        above = err[x + 2];
        carry = 7 * q.e;
        err[x] = int16_t(err[x] + 3 * q.e);
        err[x + 1] = int16_t(err[x + 1] + 5 * q.e);
        err[x + 2] = int16_t(q.e);
        return q.q;
    }
    // Column 0 takes the error the row above left for it; its accumulator and the
    // outside entry start the row empty, so nothing builds up unread.
    void start_row() {
        carry = 0;
        above = err[1];
        err[0] = 0;
        err[1] = 0;
    }
};

}  // namespace

void dither_fs4(Context& c, const RowSource& src, int first_row, int count) {
    OutputState& o = c.output;
    size_t entries = size_t(src.width) + 2;
    error_buffers(c, o.fs4_err_y, o.fs4_err_cb, o.fs4_err_cr, entries, "Out of memory in dither_fs4\n");
    Fs4Component ly{o.fs4_err_y.data()}, lb{o.fs4_err_cb.data()}, lr{o.fs4_err_cr.data()};
    int rr = c.settings.restricted_range == Palette::restricted_range ? 1 : 0;
    for (int j = 0; j < count; ++j) {
        const uint8_t* y = src.luma(j);
        const uint8_t* cbp = src.chroma_b(j);
        const uint8_t* crp = src.chroma_r(j);
        uint8_t* line = begin_line(c, size_t(src.width));
        ly.start_row();
        lb.start_row();
        lr.start_row();
        int cb = 128, cr = 128;
        for (int x = 0; x < src.width; ++x) {
            if ((x & 1) == 0) {
                cb = chroma_input(cbp[x / 2], rr);
                cr = chroma_input(crp[x / 2], rr);
            }
            int qy = ly.step<quant_luma>(y[x], x);
            int qb = lb.step<quant_chroma>(cb, x);
            int qr = lr.step<quant_chroma>(cr, x);
            line[x] = palette_index(qy, qb, qr);
        }
        emit_line(c, line, size_t(src.width), first_row + j);
    }
}

}  // namespace torvo
