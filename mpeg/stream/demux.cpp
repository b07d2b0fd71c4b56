#include "mpeg/stream/demux.h"
#include <algorithm>
#include <cstring>
#include "mpeg/player/console.h"
#include "mpeg/stream/headers.h"

namespace torvo {

namespace {

// Room for a whole packet (6 bytes and a 16-bit length) and a refill after it.
constexpr size_t kBufferSize = 2 * 65536 + 4096;
// Video bytes the bit reader may hold from before the block being filled.
constexpr uint64_t kWindowReach = 64;

// At least n bytes from d.pos when the stream has them; returns the bytes there (up to n).
size_t ensure(Context& c, size_t n) {
    SystemState& d = c.stream.system;
    if (d.len - d.pos >= n) return n;
    if (d.pos > 0) {
        std::memmove(d.buf.data(), d.buf.data() + d.pos, d.len - d.pos);
        d.len -= d.pos;
        d.buf_offset += d.pos;
        d.pos = 0;
    }
    while (d.len < n && !d.source_end) {
        size_t r = source_read(c, d.buf.data() + d.len, d.buf.size() - d.len);
        if (r == 0) d.source_end = true;
        d.len += r;
    }
    return std::min(n, d.len);
}

// Passes over n bytes; false when the stream ends first.
bool skip(Context& c, uint64_t n) {
    SystemState& d = c.stream.system;
    while (n > 0) {
        size_t have = ensure(c, 1);
        if (have == 0) return false;
        size_t take = size_t(std::min<uint64_t>(n, d.len - d.pos));
        d.pos += take;
        n -= take;
    }
    return true;
}

// To the next start code of the system layer (a pack, a system header, a packet or the
// end code): garbage between packs, the rest of a cut pack. False at the stream's end.
bool resync(Context& c) {
    SystemState& d = c.stream.system;
    for (;;) {
        if (ensure(c, 4) < 4) return false;
        const uint8_t* b = d.buf.data();
        for (size_t i = d.pos; i + 4 <= d.len; ++i)
            if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1 && b[i + 3] >= kEndCode) {
                d.pos = i;
                return true;
            }
        d.pos = d.len - 3;
    }
}

// The first start code of the system layer wholly inside b[from, to), or to. Video data
// holds none: one inside a video packet means the packet was cut and another begins.
size_t system_code_in(const uint8_t* b, size_t from, size_t to) {
    for (size_t i = from; i + 4 <= to;) {
        const void* one = std::memchr(b + i + 2, 1, to - i - 3);
        if (!one) break;
        const size_t at = size_t(static_cast<const uint8_t*>(one) - b) - 2;
        if (b[at] == 0 && b[at + 1] == 0 && b[at + 3] >= kEndCode) return at;
        i = at + 1;
    }
    return to;
}

uint64_t timestamp(const uint8_t* p) {
    return uint64_t(p[0] >> 1 & 7) << 30 | uint64_t(p[1]) << 22 | uint64_t(p[2] >> 1) << 15 |
           uint64_t(p[3]) << 7 | uint64_t(p[4] >> 1);
}

// The packet header after the length field, within the size bytes at p: stuffing, the
// STD buffer fields, PTS or PTS and DTS. Sets *header to its length; false when the
// header is damaged or runs past the packet.
bool packet_header(const uint8_t* p, size_t size, size_t* header, SystemPacket* packet) {
    size_t i = 0;
    while (i < size && p[i] == 0xFF) ++i;
    if (i < size && (p[i] & 0xC0) == 0x40) i += 2;
    if (i >= size) return false;
    if ((p[i] & 0xF0) == 0x20 || (p[i] & 0xF0) == 0x30) {
        const size_t fields = (p[i] & 0xF0) == 0x30 ? 10 : 5;
        if (i + fields > size) return false;
        packet->has_pts = true;
        packet->pts = timestamp(p + i);
        if (fields == 10) {
            packet->has_dts = true;
            packet->dts = timestamp(p + i + 5);
        }
        i += fields;
    } else if (p[i] == 0x0F) {
        i += 1;
    } else {
        return false;
    }
    *header = i;
    return true;
}

// The longest packet header: 16 stuffing bytes, STD fields, PTS and DTS.
constexpr size_t kMaxHeader = 16 + 2 + 10;

// A packet whose start code is at d.pos: its video payload is next, or it is passed
// over. False when the stream ends inside it.
bool packet(Context& c, uint8_t id) {
    SystemState& d = c.stream.system;
    if (ensure(c, 6) < 6) return false;
    const size_t length = size_t(d.buf[d.pos + 4]) << 8 | d.buf[d.pos + 5];
    const bool video = id >= 0xE0 && id <= 0xEF && (d.video_id < 0 || id == d.video_id);
    const bool audio = id >= 0xC0 && id <= 0xDF && d.packet_sink;
    if (!video && !audio) return skip(c, 6 + uint64_t(length));

    const size_t body = video ? std::min(length, kMaxHeader + 1) : length;
    const size_t have = ensure(c, 6 + body) - 6;
    SystemPacket p;
    p.stream_id = id;
    p.file_offset = file_offset_of_system(d, d.buf_offset + d.pos);
    size_t header = 0;
    if (!packet_header(d.buf.data() + d.pos + 6, std::min(body, have), &header, &p))
        return skip(c, 6 + uint64_t(length));
    if (audio) {
        p.data = d.buf.data() + d.pos + 6 + header;
        p.size = have - header;  // a packet cut by the end of the file gives what is there
        d.packet_sink(p);
        return skip(c, 6 + uint64_t(length));
    }
    d.video_id = id;
    if (p.has_pts && !d.has_video_pts) d.has_video_pts = true, d.first_video_pts = p.pts;
    d.pos += 6 + header;
    d.payload_left = length - header;
    if (d.payload_left > 0) d.segments.push_back({d.video_delivered, d.buf_offset + d.pos});
    return true;
}

// Walks the system layer up to the next video payload, or to the stream's end.
void next_payload(Context& c) {
    SystemState& d = c.stream.system;
    while (!d.ended && d.payload_left == 0) {
        if (ensure(c, 4) < 4) {
            d.ended = true;
            break;
        }
        const uint8_t* b = d.buf.data() + d.pos;
        const uint8_t id = b[3];
        if (b[0] != 0 || b[1] != 0 || b[2] != 1 || id < kEndCode) {
            if (!resync(c)) d.ended = true;
            continue;
        }
        if (id == kEndCode) {
            d.ended = true;
        } else if (id == kPackId) {
            const bool whole = ensure(c, 12) == 12;
            const uint8_t marker = d.buf[d.pos + 4];
            if (whole && (marker & 0xC0) == 0x40 && !d.pack_seen) refuse_mpeg2(c);
            if (whole && (marker & 0xF0) == 0x20) {
                d.pack_seen = true;
                d.pos += 12;
            } else {
                d.pos += 4;  // not a pack header of this stream: look for the next start code
            }
        } else if (id == kSystemHeaderId) {
            if (ensure(c, 6) < 6) d.ended = true;
            else if (!skip(c, 6 + (uint64_t(d.buf[d.pos + 4]) << 8 | d.buf[d.pos + 5]))) d.ended = true;
        } else if (!packet(c, id)) {
            d.ended = true;
        }
    }
}

}  // namespace

void start_system_stream(Context& c, bool video_cd, uint64_t data_start) {
    StreamState& s = c.stream;
    SystemState& d = s.system;
    d.active = true;
    d.video_cd = video_cd;
    d.data_start = data_start;
    d.initial.assign(s.block.begin(), s.block.begin() + std::ptrdiff_t(s.block_len));
    d.initial_pos = std::min<size_t>(d.initial.size(), video_cd ? size_t(data_start) : 0);
    if (video_cd) d.sector.resize(kSectorSize);
    d.buf.resize(kBufferSize);
    // The bit reader starts over, on the video stream.
    s.block_pos = s.block_len = 0;
    s.file_read = 0;
}

size_t demux_read(Context& c, uint8_t* out, size_t n) {
    SystemState& d = c.stream.system;
    // Only the segments of bytes the bit reader may still look at are kept.
    const uint64_t oldest = d.video_delivered > kWindowReach ? d.video_delivered - kWindowReach : 0;
    size_t keep = 0;
    while (keep + 1 < d.segments.size() && d.segments[keep + 1].video <= oldest) ++keep;
    d.segments.erase(d.segments.begin(), d.segments.begin() + std::ptrdiff_t(keep));

    size_t got = 0;
    while (got < n) {
        next_payload(c);
        if (d.payload_left == 0) break;
        size_t have = ensure(c, 1);
        if (have == 0) {  // the file ends inside the packet
            d.payload_left = 0;
            d.ended = true;
            break;
        }
        size_t take = std::min({n - got, d.payload_left, d.len - d.pos});
        const size_t cut = system_code_in(d.buf.data(), d.pos, d.pos + take) - d.pos;
        if (cut < take) {
            take = cut;
            d.payload_left = take;
        }
        std::memcpy(out + got, d.buf.data() + d.pos, take);
        d.pos += take;
        d.payload_left -= take;
        d.video_delivered += take;
        got += take;
    }
    if (got == 0 && d.video_id < 0)
        fatal_error(c, "No MPEG-1 video stream in %s\n", c.settings.input_name.c_str());
    return got;
}

int64_t file_offset_of_video(const Context& c, int64_t video_offset) {
    const SystemState& d = c.stream.system;
    if (!d.active || video_offset < 0 || d.segments.empty()) return video_offset;
    // One past the byte before: where a start code ends, even when the next byte lies
    // in the next packet.
    const bool after_byte = video_offset > 0;
    const uint64_t byte = uint64_t(video_offset) - (after_byte ? 1 : 0);
    auto next = std::upper_bound(d.segments.begin(), d.segments.end(), byte,
                                 [](uint64_t v, const SystemState::Segment& s) { return v < s.video; });
    const SystemState::Segment& s = next == d.segments.begin() ? *next : *(next - 1);
    const uint64_t within = byte > s.video ? byte - s.video : 0;
    return int64_t(file_offset_of_system(d, s.system + within) + (after_byte ? 1 : 0));
}

}  // namespace torvo
