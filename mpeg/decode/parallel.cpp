// Pictures decoded on the machine's worker threads. The picture's bytes are looked at
// ahead up to the next start code that is not a slice's, each slice is decoded by a
// decoder of its own straight into a spare picture, and the picture is kept only when
// every slice ended where the next one begins, with no invalid code and nothing to say.
// Every other picture (an error, a resynchronisation, a gap, the end of the file inside
// it, a trace asked for) is decoded by decode_picture as if no worker had looked at it:
// the messages, their order and the pictures are always the sequential decoder's.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>
#include "mpeg/decode/decode.h"
#include "mpeg/decode/reconstruct.h"
#include "mpeg/stream/bitreader.h"
#include "mpeg/stream/headers.h"

namespace torvo {

namespace {

struct Slice {
    size_t offset = 0;     // of its start code in the picture's bytes
    size_t length = 0;     // up to the next start code
    int vertical_position = 0;
    int32_t first_mba = 0, end_mba = 0;  // the macroblocks it must decode: first_mba .. end_mba - 1
    bool ok = false;
    int worker = 0;        // the worker that decoded it
};

// The picture's bytes from its first slice start code to the next start code that is
// not a slice's (its four bytes kept after end), with the slices' places. False when
// the file ends before that start code.
bool gather_picture(Context& c, std::vector<uint8_t>& bytes, size_t& end, std::vector<Slice>& slices) {
    bytes.clear();
    slices.clear();
    // Looked at in steps that double from a few kilobytes: a sparsely coded picture is
    // not copied along with the 64 KB after it.
    size_t scanned = 0, want = 4096;
    for (;;) {
        if (!peek_bytes(c, bytes, want)) return false;
        const uint8_t* p = bytes.data();
        const size_t n = bytes.size();
        // Start codes as next_start_code finds them: 000001h at any byte, the first at or
        // after scanned whose code byte is there. Each ends in a 01h byte, which memchr
        // finds far faster than a look at every byte.
        while (scanned + 4 <= n) {
            const void* one = std::memchr(p + scanned + 2, 1, n - 1 - (scanned + 2));
            if (!one) {
                scanned = n - 3;
                break;
            }
            const size_t at = size_t(static_cast<const uint8_t*>(one) - p) - 2;
            if (p[at] != 0 || p[at + 1] != 0) {
                scanned = at + 1;
                continue;
            }
            if (!slices.empty()) slices.back().length = at - slices.back().offset;
            if (!is_slice_start_code(0x100u | p[at + 3])) {
                end = at;
                return true;
            }
            Slice s;
            s.offset = at;
            s.vertical_position = p[at + 3];
            slices.push_back(s);
            scanned = at + 4;
        }
        if (n < want) return false;
        want *= 2;
    }
}

// The slices of a band not yet taken, first and end in one word: its task takes from
// the front, a task whose own band is done from the back.
struct alignas(64) Band {
    static constexpr size_t kNone = SIZE_MAX;
    std::atomic<uint64_t> range{0};
    static uint64_t pack(size_t first, size_t end) { return uint64_t(first) << 32 | uint64_t(end); }
    size_t take_first() { return take(true); }
    size_t take_last() { return take(false); }

private:
    size_t take(bool front) {
        uint64_t r = range.load(std::memory_order_relaxed);
        for (;;) {
            const size_t first = size_t(r >> 32), end = size_t(uint32_t(r));
            if (first >= end) return kNone;
            const uint64_t next = front ? pack(first + 1, end) : pack(first, end - 1);
            if (range.compare_exchange_weak(r, next, std::memory_order_acq_rel)) return front ? first : end - 1;
        }
    }
};

// A worker's decoder over one slice's bytes and the four after them (over no more than
// limit of them).
void start_slice(Context& w, const std::vector<uint8_t>& bytes, const Slice& s, size_t limit) {
    initbits_memory(w, bytes.data() + s.offset, std::min(s.length + 4, limit));
    flushbits(w, 32);
    read_slice_header(w, int16_t(s.vertical_position));
    DecoderState& d = w.decoder;
    d.dc_pred_y = d.dc_pred_cb = d.dc_pred_cr = 0;
    d.pmv_forw_h = d.pmv_forw_v = d.pmv_back_h = d.pmv_back_v = 0;
    d.decode_error = 0;
    d.suppressed = false;
}

// The first macroblock address of a slice, as the slice loop computes it from its
// first bytes; -1 on an invalid code. A header longer than they are gives another
// address than the whole slice does, which decode_slice finds.
int32_t first_address(Context& w, const std::vector<uint8_t>& bytes, const Slice& s) {
    start_slice(w, bytes, s, 32);
    int16_t inc = get_mba_inc(w);
    if (w.decoder.decode_error) return -1;
    return (s.vertical_position - 1) * int32_t(w.decoder.mb_width) + inc - 1;
}

// One slice, true when it decoded as the slice loop would: its macroblocks exactly,
// then the zero bits before the next start code.
bool decode_slice(Context& w, const std::vector<uint8_t>& bytes, const Slice& s) {
    DecoderState& d = w.decoder;
    start_slice(w, bytes, s, SIZE_MAX);
    const int16_t inc = get_mba_inc(w);
    if (d.decode_error || (s.vertical_position - 1) * int32_t(d.mb_width) + inc - 1 != s.first_mba) return false;
    d.mba = s.first_mba;
    d.mb_count = s.end_mba;  // a macroblock past the slice's share ends it as "too many"
    if (!decode_macroblock(w, 1) || d.decode_error) return false;
    while (showbits(w, 23) != 0) {
        if (d.mba >= d.mb_count) return false;
        int16_t inc = get_mba_inc(w);
        if (d.decode_error || !decode_macroblock(w, inc) || d.decode_error) return false;
    }
    return d.mba == s.end_mba && !d.suppressed && bit_position(w) <= 8 * uint64_t(s.length);
}

// The workers' decoders and the spare picture, made once; false when memory is short.
bool prepare_workers(Context& c, size_t count) {
    DecoderState& d = c.decoder;
    try {
        if (!d.spare_memory) {
            const size_t luma = size_t(d.coded_width) * size_t(d.coded_height), chroma = luma / 4;
            d.spare_memory.reset(new uint8_t[luma + 2 * chroma]);
            uint8_t* p = d.spare_memory.get();
            d.spare = {p, p + luma, p + luma + chroma};
        }
        while (d.workers.size() < count) {
            auto w = std::make_unique<Context>(c.machine);
            w->settings = c.settings;
            w->settings.quiet = 1;
            w->settings.verbose = 0;
            init_idct(*w);
            DecoderState& wd = w->decoder;
            wd.worker = true;
            wd.mb_width = d.mb_width, wd.mb_height = d.mb_height;
            wd.coded_width = d.coded_width, wd.coded_height = d.coded_height;
            wd.pixel_clip = d.pixel_clip;
            d.workers.push_back(std::move(w));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

bool decode_picture_parallel(Context& c) {
    DecoderState& d = c.decoder;
    const int threads = c.machine.worker_count();
    if (threads < 2 || c.settings.verbose > 0 || (bit_position(c) & 7) != 0 || !is_slice_start_code(showbits(c, 32)))
        return false;
    std::vector<uint8_t>& bytes = d.picture_bytes;
    std::vector<Slice> slices;
    size_t end = 0;
    try {
        if (!gather_picture(c, bytes, end, slices) || slices.size() < 2) return false;
    } catch (const std::bad_alloc&) {
        return false;  // what was read ahead stays for the slice loop
    }
    // The picture's work for the machine's choice of threads: its coded bytes, and a
    // share for each macroblock (about as much time as a byte's on the bench streams).
    const int32_t mb_count = int32_t(d.mb_width) * d.mb_height;
    const double cost = double(end) + 8.0 * double(mb_count);
    // A batch costs the threads' waking and waiting, tens of microseconds: each worker is
    // given at least kTaskMacroblocks of the picture, and a small picture stays on one.
    constexpr int32_t kTaskMacroblocks = 100;
    const size_t tasks = std::min({size_t(threads), slices.size(), size_t(mb_count / kTaskMacroblocks)});
    if (tasks < 2 || !prepare_workers(c, tasks)) return false;

    // Each slice's share of the macroblocks: up to where the next one starts. They must
    // cover the picture in order; a gap or an overlap is the slice loop's to handle.
    for (size_t i = 0; i < slices.size(); ++i) {
        Context& w = *d.workers[0];
        w.stream.stream_params = c.stream.stream_params;
        slices[i].first_mba = first_address(w, bytes, slices[i]);
        const int32_t first = slices[i].first_mba;
        if ((i == 0 ? first != 0 : first <= slices[i - 1].first_mba) || first >= mb_count) return false;
        if (i > 0) slices[i - 1].end_mba = slices[i].first_mba;
    }
    slices.back().end_mba = mb_count;

    const frame_store target = d.spare;
    for (auto& w : d.workers) {
        w->stream.stream_params = c.stream.stream_params;
        w->decoder.old_ref = d.old_ref;
        w->decoder.new_ref = d.new_ref;
        w->decoder.direct = target;
    }
    // Task k decodes the slices of the k-th band of macroblock rows, the same band in
    // every picture and so on the same thread: the reference rows its vectors reach are
    // mostly those it wrote itself, still in its core's cache. The cost of a row varies
    // with the picture's content, so a task whose band is done takes the last slices left
    // in the others'.
    std::vector<Band> bands(tasks);
    for (size_t k = 0, i = 0; k < tasks; ++k) {
        const int32_t end_row = int32_t((k + 1) * size_t(d.mb_height) / tasks);
        const size_t first = i;
        while (i < slices.size() && (k + 1 == tasks || slices[i].first_mba / d.mb_width < end_row)) ++i;
        bands[k].range.store(Band::pack(first, i), std::memory_order_relaxed);
    }
    std::vector<size_t> decoded_last(tasks, Band::kNone);  // by each task
    c.machine.run_parallel(tasks, [&](size_t k) {
        Context& w = *d.workers[k];
        auto decode = [&](size_t i) {
            slices[i].ok = decode_slice(w, bytes, slices[i]);
            slices[i].worker = int(k);
            decoded_last[k] = i;
        };
        for (size_t i; (i = bands[k].take_first()) != Band::kNone;) decode(i);
        for (size_t other = (k + 1) % tasks; other != k; other = (other + 1) % tasks)
            for (size_t i; (i = bands[other].take_last()) != Band::kNone;) decode(i);
    }, cost);
    for (const Slice& s : slices)
        if (!s.ok) return false;

    // The picture is the sequential decoder's: the reader goes on after its last slice's
    // macroblocks, and the slice state is the last slice's.
    const Slice& last = slices.back();
    Context& w = *d.workers[size_t(last.worker)];
    // Its worker may have gone on to another one: the last slice again (its pixels are
    // the same) gives back the state at its end.
    if (decoded_last[size_t(last.worker)] != slices.size() - 1 && !decode_slice(w, bytes, last)) return false;
    const DecoderState& wd = w.decoder;
    skip_bits(c, 8 * uint64_t(last.offset) + bit_position(w));
    c.stream.stream_params.quant_scale = w.stream.stream_params.quant_scale;
    d.mb_count = mb_count;
    d.mba = wd.mba;
    d.decode_error = 0;
    d.macroblock_type = wd.macroblock_type;
    d.cbp = wd.cbp;
    d.pmv_forw_h = wd.pmv_forw_h, d.pmv_forw_v = wd.pmv_forw_v;
    d.pmv_back_h = wd.pmv_back_h, d.pmv_back_v = wd.pmv_back_v;
    d.h_forw = wd.h_forw, d.v_forw = wd.v_forw, d.h_back = wd.h_back, d.v_back = wd.v_back;
    d.dc_pred_y = wd.dc_pred_y, d.dc_pred_cb = wd.dc_pred_cb, d.dc_pred_cr = wd.dc_pred_cr;
    if (params(c).pict_type != 3) {
        // The anchor decoded into the spare becomes new_ref; the store it replaces held
        // nothing the sequential decoder would not have overwritten.
        std::swap(d.new_ref, d.spare);
        finish_picture(c, d.new_ref);
    } else {
        finish_picture(c, target);
    }
    ++d.pictures_on_workers;
    return true;
}

}  // namespace torvo
