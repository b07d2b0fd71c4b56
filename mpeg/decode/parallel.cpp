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
#include <functional>
#include <new>
#include <thread>
#include <utility>
#include <vector>
#include "mpeg/decode/decode.h"
#include "mpeg/decode/reconstruct.h"
#include "mpeg/output/output.h"
#include "mpeg/stream/bitreader.h"
#include "mpeg/stream/headers.h"

namespace torvo {

namespace {

struct Slice {
    size_t offset = 0;     // of its start code in the picture's bytes
    size_t length = 0;     // up to the next start code
    int vertical_position = 0;
    int32_t first_mba = 0, end_mba = 0;  // the macroblocks it must decode (share_of): first_mba .. end_mba - 1
    bool ok = false;
};

// The next start code at or after `from` in the bytes looked at ahead, as next_start_code
// finds them: 000001h at any byte, its code byte there too. The bytes are looked at in
// steps that double from a few kilobytes: a sparsely coded picture is not copied along
// with the 64 KB after it. The bytes are those from `skip` bytes after the reader's
// position. False when the file ends first.
bool next_code(Context& c, std::vector<uint8_t>& bytes, size_t from, size_t& at, size_t skip) {
    for (size_t want = std::max<size_t>(4096, bytes.size());; want *= 2) {
        if (!peek_bytes(c, bytes, want, skip)) return false;
        const uint8_t* p = bytes.data();
        const size_t n = bytes.size();
        // Each code ends in a 01h byte, which memchr finds far faster than a look at
        // every byte.
        while (from + 4 <= n) {
            const void* one = std::memchr(p + from + 2, 1, n - 1 - (from + 2));
            if (!one) {
                from = n - 3;
                break;
            }
            at = size_t(static_cast<const uint8_t*>(one) - p) - 2;
            if (p[at] == 0 && p[at + 1] == 0) return true;
            from = at + 1;
        }
        if (n < want) return false;
    }
}

// The slices from the one whose start code is at `from` up to the next start code that
// is not a slice's (at end, its four bytes in the bytes). False when the file ends
// before that start code.
bool gather_slices(Context& c, std::vector<uint8_t>& bytes, size_t from, size_t& end, std::vector<Slice>& slices,
                   size_t skip = 0) {
    size_t at = 0;
    if (!next_code(c, bytes, from, at, skip) || at != from) return false;
    for (;;) {
        Slice s;
        s.offset = at;
        s.vertical_position = bytes[at + 3];
        slices.push_back(s);
        if (!next_code(c, bytes, at + 4, at, skip)) return false;
        slices.back().length = at - slices.back().offset;
        if (!is_slice_start_code(0x100u | bytes[at + 3])) {
            end = at;
            return true;
        }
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

// Spare pictures of the stores' size up to spares[index], made once; false when memory
// is short.
bool make_spare(DecoderState& d, size_t index) {
    const size_t luma = size_t(d.coded_width) * size_t(d.coded_height), chroma = luma / 4;
    try {
        while (d.spares.size() <= index) {
            d.spare_memory.emplace_back(new uint8_t[luma + 2 * chroma]);
            uint8_t* p = d.spare_memory.back().get();
            d.spares.push_back({p, p + luma, p + luma + chroma});
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The workers' decoders, made once; false when memory is short.
bool prepare_workers(Context& c, size_t count) {
    DecoderState& d = c.decoder;
    try {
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

// A picture's work for the machine's choice of threads: its coded bytes, and a share for
// each macroblock (about as much time as a byte's on the bench streams).
double picture_cost(const DecoderState& d, size_t bytes) {
    return double(bytes) + 8.0 * double(d.mb_width) * d.mb_height;
}

// One picture of a batch: its slices, up to the start code at end, decoded into
// spares[spare] from the stores forw and back by the tasks of its bands. Where one of
// those stores is a picture of the same batch (forw_on, back_on: its place in the batch;
// -1, one decoded before), a slice waits for its rows down to forw_reach (back_reach)
// rows below the slice's last, as far as the picture's vectors can reach.
struct Work {
    StreamParams params;
    std::vector<Slice> slices;
    size_t end = 0;
    size_t spare = 0;
    frame_store forw, back;
    int forw_on = -1, back_on = -1;
    int32_t forw_reach = 0, back_reach = 0;
    std::unique_ptr<std::atomic<bool>[]> done;  // a slice's, once its macroblocks are stored
    std::unique_ptr<Band[]> bands;
    size_t band_count = 0;
    DecoderState::SliceEnd last;
};

// The most pictures decoded after the first in its batch, and the most memory their
// spares may take, so that every core takes no more than twice the memory of one: six
// at 640x480, five at 720x576 (six came to 2.07 times), one at 1920x1080.
constexpr size_t kMostAhead = 7;
constexpr size_t kAheadBytes = size_t(3) << 20;

// A batch costs the threads' waking and waiting, tens of microseconds: each task is
// given at least kTaskMacroblocks of a picture, and a small picture stays on one. At
// 352x240 that is six tasks a picture (three were 10-19% slower on every core, ten no
// faster).
constexpr int32_t kTaskMacroblocks = 50;

// A picture goes to the workers where its slices' start codes come down the picture in
// order: a slice's macroblocks then lie on its row or below, and the slices with any in
// a row are those up to the first that starts below it. Each slice's share of the
// macroblocks is found by its task (share_of).
bool plan(Work& p) {
    const std::vector<Slice>& slices = p.slices;
    for (size_t i = 1; i < slices.size(); ++i)
        if (slices[i].vertical_position < slices[i - 1].vertical_position) return false;
    p.done.reset(new std::atomic<bool>[slices.size()]);
    for (size_t i = 0; i < slices.size(); ++i) p.done[i].store(false, std::memory_order_relaxed);
    return true;
}

// Slice i's share of the picture's macroblocks: from its first address up to the next
// slice's (the picture's end after the last). They must cover the picture in order; a
// gap or an overlap is the slice loop's to handle. False when they do not.
bool share_of(Context& w, const std::vector<uint8_t>& bytes, Work& p, size_t i) {
    const DecoderState& d = w.decoder;
    const int32_t mb_count = int32_t(d.mb_width) * d.mb_height;
    Slice& s = p.slices[i];
    s.first_mba = first_address(w, bytes, s);
    s.end_mba = i + 1 < p.slices.size() ? first_address(w, bytes, p.slices[i + 1]) : mb_count;
    return (i == 0 ? s.first_mba == 0 : s.first_mba > 0) && s.first_mba < s.end_mba && s.end_mba <= mb_count;
}

// The bands of macroblock rows of a picture's tasks: task k decodes the slices of the
// k-th band, the same band in every picture and so on the same thread, so that the
// reference rows its vectors reach are mostly those it wrote itself, still in its
// core's cache.
void split_into_bands(const DecoderState& d, Work& p, size_t count) {
    const std::vector<Slice>& slices = p.slices;
    p.bands.reset(new Band[count]);
    p.band_count = count;
    for (size_t k = 0, i = 0; k < count; ++k) {
        const int32_t end_row = int32_t((k + 1) * size_t(d.mb_height) / count);
        const size_t first = i;
        while (i < slices.size() && (k + 1 == count || slices[i].vertical_position - 1 < end_row)) ++i;
        p.bands[k].range.store(Band::pack(first, i), std::memory_order_relaxed);
    }
}

// The most tasks a picture's slices go to.
size_t tasks_of(const DecoderState& d, const Work& p) {
    return std::min(p.slices.size(), size_t(int32_t(d.mb_width) * d.mb_height / kTaskMacroblocks));
}

// The macroblock rows below its own that a vector of r_size and full reaches, at most
// (its picture's height when the codes are out of range).
int32_t reach(int r_size, int full, int32_t mb_height) {
    if (r_size < 0 || r_size > 6) return mb_height;
    return ((8 << r_size) << (full ? 1 : 0)) / 16 + 2;
}

// The two anchors before a picture, the later second, and where in the batch each is
// decoded (-1: before it).
struct Anchors {
    frame_store older, later;
    int older_on = -1, later_on = -1;
};

// The stores picture n of a batch is predicted from, after the anchors before it; an
// anchor then becomes the later of them.
void refer(const DecoderState& d, Work& p, int n, Anchors& a) {
    const int type = p.params.pict_type;
    p.forw_reach = reach(p.params.forw_r_size, p.params.full_forw, d.mb_height);
    p.back_reach = reach(p.params.back_r_size, p.params.full_back, d.mb_height);
    if (type == 3) {
        p.forw = a.older, p.forw_on = a.older_on;
        p.back = a.later, p.back_on = a.later_on;
        return;
    }
    p.forw = a.later, p.back = a.older;
    p.forw_on = type == 2 ? a.later_on : -1;  // an intra picture reads no store
    p.back_on = -1;                           // nor does an anchor read the older one
    a.older = a.later, a.older_on = a.later_on;
    a.later = d.spares[p.spare], a.later_on = n;
}

// A picture header read ahead, from its start code up to the first slice start code at
// header + length - 4, by a worker's decoder (which says nothing) over the fields the
// picture before left: true, with its fields, when it is the whole of those bytes.
bool read_header_ahead(Context& w, const uint8_t* header, size_t length, const StreamParams& before,
                       StreamParams& params) {
    w.stream.stream_params = before;  // the fields a header leaves as they were
    initbits_memory(w, header, length);
    flushbits(w, 32);
    read_picture_header(w);
    const int type = w.stream.stream_params.pict_type;
    if (type < 1 || type > 3 || bit_position(w) != 8 * uint64_t(length - 4)) return false;
    params = w.stream.stream_params;
    return true;
}

// From the start code at `at` in the bytes, the picture start code after it, stepping
// over a sequence header (its bytes after its start code, sequence_length of them, from
// at + 4) and a group header with nothing after them: false when something else lies
// between. The first slice start code follows the picture header at `first`.
bool find_picture(Context& c, std::vector<uint8_t>& bytes, size_t& at, size_t& sequence_length, size_t& first,
                  size_t skip) {
    sequence_length = 0;
    size_t next = 0;
    if (bytes[at + 3] == (kSequenceHeaderCode & 0xFF)) {
        if (!next_code(c, bytes, at + 4, next, skip)) return false;
        sequence_length = next - at - 4;
        at = next;
    }
    if (bytes[at + 3] == (kGroupStartCode & 0xFF)) {
        if (!next_code(c, bytes, at + 4, next, skip)) return false;
        at = next;
    }
    return bytes[at + 3] == 0x00 && next_code(c, bytes, at + 4, first, skip) &&
           is_slice_start_code(0x100u | bytes[first + 3]);
}

// A sequence header read ahead (its bytes after the start code, by a worker's decoder):
// true when it is the whole of them and leaves the pictures' fields as they are in
// `now`, so that the pictures after it decode as those before.
bool same_sequence(Context& w, const uint8_t* bytes, size_t length, const StreamParams& now) {
    if (length < 8) return false;
    initbits_memory(w, bytes, length);
    SequenceFields f;
    read_sequence_fields(w, f);
    return (bit_position(w) + 7) / 8 == length && f.same_as(now);
}

// The picture after `before`, when its headers alone lie between the start code at
// before.end and its first slice, whose start code they give at `first`: its fields.
bool header_after(Context& c, Context& w, std::vector<uint8_t>& bytes, const Work& before, Work& next, size_t& first,
                  size_t skip) {
    size_t at = before.end, sequence_length = 0;
    const size_t start = at;
    return find_picture(c, bytes, at, sequence_length, first, skip) &&
           (sequence_length == 0 || same_sequence(w, bytes.data() + start + 4, sequence_length, before.params)) &&
           read_header_ahead(w, bytes.data() + at, first + 4 - at, before.params, next.params);
}

bool same_picture_fields(const StreamParams& p, const DecoderState::DecodedAhead& a) {
    return p.pict_type == a.pict_type && p.full_forw == a.full_forw && p.forw_r_size == a.forw_r_size &&
           p.full_back == a.full_back && p.back_r_size == a.back_r_size;
}

// The slices from the one whose start code is at `first` in the bytes up to the next
// start code that is not a slice's, as gather_slices finds them, for gather_after.
bool gather_picture(Context& c, std::vector<uint8_t>& bytes, size_t first, size_t skip,
                    DecoderState::Gathered::Picture& p) {
    std::vector<Slice> slices;
    if (!gather_slices(c, bytes, first, p.end, slices, skip)) return false;
    p.first = first;
    for (const Slice& s : slices) p.slices.push_back(s.offset);
    return true;
}

// The picture whose start code (or the sequence or group header before it) is `at`
// bytes after the reader's position, looked at while the batch before it is decoded (by
// the reader's own thread): its headers and slices, when the one is followed by the
// first of the others. After a B picture, which goes in a batch with those after it,
// the pictures after it up to most_ahead of them too, while each one's headers are
// followed by its slices.
void gather_after(Context& c, size_t at, DecoderState::Gathered& g, size_t most_ahead) {
    g.first_bit = UINT64_MAX;
    g.bytes.clear();
    g.pictures.clear();
    size_t picture = 0, first = 0;
    if (!next_code(c, g.bytes, 0, picture, at) || picture != 0 ||
        !find_picture(c, g.bytes, picture, g.sequence_length, first, at))
        return;
    g.header.assign(g.bytes.begin(), g.bytes.begin() + long(first + 4));
    g.picture = picture;
    const size_t skip = at + first;
    g.bytes.clear();
    g.pictures.emplace_back();
    if (!gather_picture(c, g.bytes, 0, skip, g.pictures.back())) return;
    g.header_bit = bit_position(c) + 8 * uint64_t(at);
    g.first_bit = bit_position(c) + 8 * uint64_t(skip);
    // The picture coding type, three bits after the temporal reference's ten.
    if (g.header.size() < g.picture + 6 || ((g.header[g.picture + 5] >> 3) & 7) != 3) return;
    while (g.pictures.size() <= most_ahead) {
        size_t next = g.pictures.back().end, sequence_length = 0;
        DecoderState::Gathered::Picture p;
        if (!find_picture(c, g.bytes, next, sequence_length, first, skip) ||
            !gather_picture(c, g.bytes, first, skip, p))
            return;
        g.pictures.push_back(std::move(p));
    }
}

// The slices of a picture that gather_after looked at, as those of `work`.
void take_slices(const std::vector<uint8_t>& bytes, const DecoderState::Gathered::Picture& p, Work& work) {
    work.slices.reserve(p.slices.size());
    for (size_t i = 0; i < p.slices.size(); ++i) {
        Slice s;
        s.offset = p.slices[i];
        s.length = (i + 1 < p.slices.size() ? p.slices[i + 1] : p.end) - s.offset;
        s.vertical_position = bytes[s.offset + 3];
        work.slices.push_back(s);
    }
    work.end = p.end;
}

// The pictures looked at by gather_after, the first as the picture of `work`, their
// bytes in `bytes`; the others, in `later`, for the batch to go on with.
void take_gathered(DecoderState::Gathered& g, std::vector<uint8_t>& bytes, Work& work,
                   std::vector<DecoderState::Gathered::Picture>& later) {
    std::swap(bytes, g.bytes);
    take_slices(bytes, g.pictures[0], work);
    later.clear();
    for (size_t n = 1; n < g.pictures.size(); ++n) later.push_back(std::move(g.pictures[n]));
}

// The pictures of one batch, in bytes whose first lies `skip` bytes past the reader's
// position, at bit base_bit of the file, on `tasks` tasks. In a batch of pictures ahead,
// the reader has not come to the first either (its anchor is predicted as start_picture
// will have it).
struct Batch {
    std::vector<Work> works;
    std::vector<size_t> order;  // of their decoding
    std::vector<DecoderState::Gathered::Picture> later;  // slices looked at for works 1 ..
    size_t skip = 0, tasks = 0;
    uint64_t base_bit = 0;
    bool all_ahead = false;
};

constexpr size_t kNoSpare = SIZE_MAX;

// The spare holding the picture whose last row the slice loop still takes into its row
// buffers (last_row_of), which a batch must not decode into: where the batch's first
// picture goes back to the slice loop, that row is the one it starts from.
size_t spare_of_last_row(const DecoderState& d) {
    for (size_t k = 0; k < d.spares.size(); ++k)
        if (d.last_row_of.y && d.spares[k].y == d.last_row_of.y) return k;
    return kNoSpare;
}

// The n-th picture's spare in a batch that leaves spare `busy` as it is (kNoSpare: none):
// the B picture that goes out while the batch decodes, or the one kept before the batch
// whose last row the slice loop may still take.
size_t spare_of(size_t n, size_t busy) { return n < busy ? n : n + 1; }

// The order in which the first `count` pictures of a batch are decoded: each anchor
// before the B pictures just before it in the stream (which it does not serve), so that
// a picture and one it is predicted from lie a picture or more apart: true when they
// all do, and a slice seldom waits for the rows it reaches.
bool order_batch(const std::vector<Work>& works, size_t count, std::vector<size_t>& order) {
    size_t place[kMostAhead + 1];  // of each picture in the order
    if (count > kMostAhead + 1) return false;
    order.clear();
    size_t run = 0;  // where the B pictures since the last anchor begin
    for (size_t n = 0; n < count; ++n) {
        if (works[n].params.pict_type == 3) {
            order.push_back(n);
            continue;
        }
        order.insert(order.begin() + long(run), n);
        run = order.size();
    }
    for (size_t q = 0; q < count; ++q) place[order[q]] = q;
    for (size_t q = 0; q < count; ++q)
        for (int on : {works[order[q]].forw_on, works[order[q]].back_on})
            if (on >= 0 && place[size_t(on)] + 2 > q) return false;
    return true;
}

// Whether the bytes show that the picture whose start code is at `at` is predicted (a P
// or B picture): false where they do not reach its coding type, or where a sequence or
// group header comes first.
bool predicted_picture_at(const std::vector<uint8_t>& bytes, size_t at) {
    if (bytes.size() < at + 6 || bytes[at + 3] != 0x00) return false;
    const int type = (bytes[at + 5] >> 3) & 7;  // after the temporal reference's ten bits
    return type == 2 || type == 3;
}

// How many pictures after its first a batch's spares have room for, with the spare of
// `busy` held.
size_t ahead_room(const DecoderState& d, size_t busy) {
    const size_t picture_bytes = size_t(d.coded_width) * size_t(d.coded_height) * 3 / 2;
    const size_t spares = kAheadBytes / std::max<size_t>(1, picture_bytes), held = busy == kNoSpare ? 0 : 1;
    return spares > held + 1 ? std::min(kMostAhead, spares - held - 1) : 0;
}

// The first picture, and up to most_ahead pictures after it that follow it with their
// headers alone between, while their spares fit in kAheadBytes; their stores, and the
// batch's tasks.
bool plan_batch(Context& c, std::vector<uint8_t>& bytes, Batch& b, int threads, size_t busy, size_t most_ahead) {
    DecoderState& d = c.decoder;
    std::vector<Work>& works = b.works;
    works.reserve(kMostAhead + 1);
    works[0].spare = spare_of(0, busy);
    if (works[0].slices.size() < 2 || !prepare_workers(c, 1) || !make_spare(d, works[0].spare)) return false;
    if (!plan(works[0]) || std::min(tasks_of(d, works[0]), size_t(threads)) < 2) return false;
    // The anchors as the reader has them before the first picture; before an anchor it
    // has come to, as they were before start_picture swapped them.
    Anchors anchors{d.old_ref, d.new_ref};
    if (!b.all_ahead && works[0].params.pict_type != 3) anchors = {d.new_ref, d.old_ref};
    refer(d, works[0], 0, anchors);
    while (works.size() <= std::min(most_ahead, ahead_room(d, busy))) {
        // A picture that reads an anchor just before it in the batch is never decoded
        // with it (order_batch): where the bytes already show one, its headers are not
        // read.
        if (works.size() == 1 && works[0].params.pict_type != 3 && predicted_picture_at(bytes, works[0].end)) break;
        Work next;
        next.spare = spare_of(works.size(), busy);
        size_t first = 0;
        bool added = false;
        try {
            if (!header_after(c, *d.workers[0], bytes, works.back(), next, first, b.skip) ||
                !make_spare(d, next.spare))
                break;
            refer(d, next, int(works.size()), anchors);
            works.push_back(std::move(next));
            added = true;
            Work& p = works.back();
            // The slices looked at during the batch before, or here.
            const size_t n = works.size() - 2;
            const bool looked = n < b.later.size() && b.later[n].first == first;
            if (looked) take_slices(bytes, b.later[n], p);
            if (order_batch(works, works.size(), b.order) &&
                (looked || gather_slices(c, bytes, first, p.end, p.slices, b.skip)) && p.slices.size() >= 2 &&
                plan(p))
                continue;
        } catch (const std::bad_alloc&) {
        }
        if (added) works.pop_back();
        break;
    }
    // Where an anchor after the first picture is, the batch ends with one: the next then
    // starts with B pictures, which depend on none before them in it.
    for (size_t n = works.size(); n-- > 1;)
        if (works[n].params.pict_type != 3) {
            works.resize(n + 1);
            break;
        }
    order_batch(works, works.size(), b.order);
    size_t tasks = 0;
    for (const Work& p : works) tasks += tasks_of(d, p);
    b.tasks = std::min(tasks, size_t(threads));
    for (Work& p : works) split_into_bands(d, p, std::min(b.tasks, tasks_of(d, p)));
    return prepare_workers(c, b.tasks);
}

// Waits until ready(), which another task of the batch brings about shortly.
template <class Ready>
void spin_until(Ready ready) {
    for (int n = 0; !ready(); ++n) {
#if defined(__x86_64__) || defined(__i386__)
        if (n < 256) {
            __builtin_ia32_pause();
            continue;
        }
#endif
        std::this_thread::yield();
    }
}

// Waits until the slices of picture p that reach into macroblock row `row` are stored;
// `seen` of them are known to be.
void wait_for_rows(const Work& p, int32_t row, size_t& seen) {
    for (; seen < p.slices.size() && p.slices[seen].vertical_position - 1 <= row; ++seen)
        spin_until([&] { return p.done[seen].load(std::memory_order_acquire); });
}

// The lines of the picture going out, converted by a batch's tasks before they decode,
// a band of a macroblock row's lines at a time; the sending waits for the last band.
struct Conversion {
    frame_store shown;
    int rows = 0;
    uint8_t* lines = nullptr;
    size_t bands = 0;
    std::atomic<size_t> next{0}, done{0};
};

// The slice state from a decoder to a SliceEnd, or back: the fields have the same names.
template <class From, class To>
void copy_slice_state(const From& f, To& t) {
    t.mba = f.mba;
    t.macroblock_type = f.macroblock_type;
    t.cbp = f.cbp;
    t.pmv_forw_h = f.pmv_forw_h, t.pmv_forw_v = f.pmv_forw_v;
    t.pmv_back_h = f.pmv_back_h, t.pmv_back_v = f.pmv_back_v;
    t.h_forw = f.h_forw, t.v_forw = f.v_forw, t.h_back = f.h_back, t.v_back = f.v_back;
    t.dc_pred_y = f.dc_pred_y, t.dc_pred_cb = f.dc_pred_cb, t.dc_pred_cr = f.dc_pred_cr;
}

// The state a picture's last slice leaves in its worker's decoder.
void save_end(const Context& w, DecoderState::SliceEnd& e) {
    e.bit = bit_position(w);
    e.quant_scale = w.stream.stream_params.quant_scale;
    copy_slice_state(w.decoder, e);
}

// The batch's pictures in their order, each by every task; a task goes on to the next
// once every slice of one is taken, and a slice first waits for the rows it reaches of a
// picture decoded before it in the batch (whose slices were all taken before it, by
// tasks that wait only for pictures before theirs). Every task first takes bands of
// `convert` (when given) while any is left; task 0, the caller's, then waits for those
// the others took, does `alongside` (when given) and looks at the picture after the
// batch's last. In `decoded`, the pictures that decoded whole, in the stream's order, up
// to the first that did not.
void run_batch(Context& c, const std::vector<uint8_t>& bytes, Batch& b, const std::function<void()>& alongside,
               std::vector<DecoderState::DecodedAhead>& decoded, Conversion* convert = nullptr) {
    DecoderState& d = c.decoder;
    std::vector<Work>& works = b.works;
    double cost = 0;
    for (const Work& p : works) cost += picture_cost(d, p.end - p.slices.front().offset);
    const size_t after = b.skip + works.back().end;
    DecoderState::Gathered& gathered = d.gathered;
    // As many pictures after the next as its batch can take, where its lines go nowhere
    // (elsewhere the next is decoded alone, while the lines of this batch's last go out).
    const size_t look_ahead = lines_unseen(c) ? ahead_room(d, kNoSpare) : 0;
    const Context& reader = c;
    c.machine.run_parallel(b.tasks, [&](size_t task) {
        if (convert) {
            for (size_t k; (k = convert->next.fetch_add(1, std::memory_order_relaxed)) < convert->bands;) {
                convert_ahead(reader, convert->shown, int(16 * k), int(16 * k + 16), convert->lines);
                convert->done.fetch_add(1, std::memory_order_release);
            }
        }
        if (task == 0) {
            if (convert) {
                spin_until([&] { return convert->done.load(std::memory_order_acquire) == convert->bands; });
                rows_ahead_ready(c, convert->rows);
            }
            if (alongside) alongside();
            try {
                gather_after(c, after, gathered, look_ahead);
            } catch (const std::bad_alloc&) {
                gathered.first_bit = UINT64_MAX;
            }
        }
        Context& w = *d.workers[task];
        size_t seen[kMostAhead + 1] = {};
        for (const size_t n : b.order) {
            Work& p = works[n];
            w.stream.stream_params = p.params;
            w.decoder.old_ref = p.forw;
            w.decoder.new_ref = p.back;
            w.decoder.direct = d.spares[p.spare];
            auto decode = [&](size_t i) {
                Slice& s = p.slices[i];
                if (share_of(w, bytes, p, i)) {
                    const int32_t last_row = (s.end_mba - 1) / d.mb_width, bottom = d.mb_height - 1;
                    if (p.forw_on >= 0)
                        wait_for_rows(works[size_t(p.forw_on)], std::min(bottom, last_row + p.forw_reach),
                                      seen[p.forw_on]);
                    if (p.back_on >= 0)
                        wait_for_rows(works[size_t(p.back_on)], std::min(bottom, last_row + p.back_reach),
                                      seen[p.back_on]);
                    s.ok = decode_slice(w, bytes, s);
                }
                if (i + 1 == p.slices.size()) save_end(w, p.last);
                p.done[i].store(true, std::memory_order_release);
            };
            // The cost of a row varies with the picture's content, so a task whose band
            // is done takes the last slices left in the others' of its picture; when
            // none is left, it goes on to the next picture.
            const size_t own = task < p.band_count ? task : 0;
            if (task < p.band_count)
                for (size_t i; (i = p.bands[own].take_first()) != Band::kNone;) decode(i);
            for (size_t k = 1; k <= p.band_count; ++k)
                for (size_t i; (i = p.bands[(own + k) % p.band_count].take_last()) != Band::kNone;) decode(i);
        }
    }, cost);

    for (const Work& p : works) {
        for (const Slice& s : p.slices)
            if (!s.ok) return;
        DecoderState::DecodedAhead a;
        a.first_bit = b.base_bit + 8 * uint64_t(p.slices.front().offset);
        a.end_bit = b.base_bit + 8 * uint64_t(p.slices.back().offset) + p.last.bit;
        a.next_bit = b.base_bit + 8 * uint64_t(p.end);
        a.last = p.last;
        a.spare = p.spare;
        a.pict_type = p.params.pict_type;
        a.full_forw = p.params.full_forw, a.forw_r_size = p.params.forw_r_size;
        a.full_back = p.params.full_back, a.back_r_size = p.params.back_r_size;
        decoded.push_back(a);
    }
}

// While the rows of `shown` go out, the workers decode the picture after the one just
// kept (`kept`) ahead: its slices were looked at during the batch before. One picture a
// batch, so that every picture's rows go out while the next decodes (a batch of several
// would leave the rows of all but its last to go out alone). False, with the rows not
// sent, when that cannot be done.
bool decode_ahead_alongside(Context& c, const DecoderState::DecodedAhead& kept, const frame_store& shown,
                            size_t busy) {
    DecoderState& d = c.decoder;
    DecoderState::Gathered& g = d.gathered;
    const uint64_t reader = bit_position(c);
    const int threads = c.machine.worker_count();
    if (c.machine.runs_alone() || g.first_bit == UINT64_MAX || g.header_bit != kept.next_bit ||
        g.first_bit <= reader || (reader & 7) != 0)
        return false;
    Batch b;
    b.base_bit = g.first_bit;
    b.skip = size_t((g.first_bit - reader) / 8);
    b.all_ahead = true;
    b.works.resize(1);
    const StreamParams& now = c.stream.stream_params;
    if (!prepare_workers(c, 1) ||
        (g.sequence_length > 0 && !same_sequence(*d.workers[0], g.header.data() + 4, g.sequence_length, now)) ||
        !read_header_ahead(*d.workers[0], g.header.data() + g.picture, g.header.size() - g.picture, now,
                           b.works[0].params))
        return false;
    std::vector<uint8_t>& bytes = d.picture_bytes;
    g.first_bit = UINT64_MAX;
    take_gathered(g, bytes, b.works[0], b.later);
    // The sending takes the caller's thread: the other threads decode meanwhile, once
    // they have converted the lines it sends.
    if (!plan_batch(c, bytes, b, threads, busy, 0)) return false;
    Conversion convert;
    convert.shown = rows_going_out(c, shown);
    convert.rows = rows_to_convert_ahead(c, convert.shown);
    convert.lines = c.output.ahead.data();
    convert.bands = size_t(convert.rows + 15) / 16;
    std::vector<DecoderState::DecodedAhead> decoded;
    run_batch(c, bytes, b, [&] { send_picture_output(c, shown); }, decoded, convert.rows > 0 ? &convert : nullptr);
    d.decoded_ahead = std::move(decoded);
    d.next_ahead = 0;
    return true;
}

// The picture decoded on the workers becomes the sequential decoder's: the reader goes
// on after its last slice's macroblocks, at end_bit, in the slice state that slice left.
// Its rows go out while the next picture is decoded, when the workers have none decoded
// ahead.
void keep_picture(Context& c, const DecoderState::DecodedAhead& a) {
    DecoderState& d = c.decoder;
    const DecoderState::SliceEnd& e = a.last;
    c.stream.stream_params.quant_scale = e.quant_scale;
    d.mb_count = int32_t(d.mb_width) * d.mb_height;
    d.decode_error = 0;
    copy_slice_state(e, d);
    const bool anchor = params(c).pict_type != 3;
    // The anchor decoded into the spare becomes new_ref; the store it replaces held
    // nothing the sequential decoder would not have overwritten.
    if (anchor) std::swap(d.new_ref, d.spares[a.spare]);
    const frame_store shown = anchor ? d.new_ref : d.spares[a.spare];
    // The lines are converted in the batch that decodes alongside their sending, where
    // there is one.
    if (begin_picture_output(c, shown)) {
        struct End {
            Context& c;
            ~End() { convert_rows_ahead_end(c); }
        } end{c};
        const bool last = d.next_ahead >= d.decoded_ahead.size();
        if (!last || lines_unseen(c) || !decode_ahead_alongside(c, a, shown, anchor ? kNoSpare : a.spare)) {
            convert_rows_ahead(c, rows_going_out(c, shown));
            send_picture_output(c, shown);
        }
    }
    skip_bits(c, a.end_bit - bit_position(c));
    ++d.pictures_on_workers;
}

}  // namespace

bool decode_picture_parallel(Context& c) {
    DecoderState& d = c.decoder;
    const int threads = c.machine.worker_count();
    if (threads < 2 || c.settings.verbose > 0 || (bit_position(c) & 7) != 0 || !is_slice_start_code(showbits(c, 32)))
        return false;
    const uint64_t at_bit = bit_position(c);
    // A picture decoded with one before it, when the reader has come to it.
    if (d.next_ahead < d.decoded_ahead.size()) {
        const DecoderState::DecodedAhead a = d.decoded_ahead[d.next_ahead++];
        if (a.first_bit == at_bit && same_picture_fields(params(c), a)) {
            keep_picture(c, a);
            ++d.pictures_ahead;
            return true;
        }
    }
    d.decoded_ahead.clear();
    d.next_ahead = 0;
    if (c.machine.start_alone()) {
        // A busy host's batches run on one thread: the slice loop decodes the picture,
        // without the workers' looking ahead and planning, timed as their batch would be.
        const uint64_t from = bit_position(c);
        decode_picture(c);
        c.machine.alone_cost(picture_cost(d, size_t((bit_position(c) - from) / 8)));
        return true;
    }

    std::vector<uint8_t>& bytes = d.picture_bytes;
    Batch b;
    b.base_bit = at_bit;
    b.works.resize(1);
    b.works[0].params = c.stream.stream_params;
    if (std::exchange(d.gathered.first_bit, UINT64_MAX) == at_bit) {
        take_gathered(d.gathered, bytes, b.works[0], b.later);  // looked at during the batch before
    } else {
        bytes.clear();
        try {
            if (!gather_slices(c, bytes, 0, b.works[0].end, b.works[0].slices)) return false;
        } catch (const std::bad_alloc&) {
            return false;  // what was read ahead stays for the slice loop
        }
    }
    if (!plan_batch(c, bytes, b, threads, spare_of_last_row(d), kMostAhead)) return false;
    std::vector<DecoderState::DecodedAhead> decoded;
    run_batch(c, bytes, b, nullptr, decoded);
    if (decoded.empty()) return false;
    d.decoded_ahead.assign(decoded.begin() + 1, decoded.end());
    keep_picture(c, decoded[0]);
    return true;
}

}  // namespace torvo
