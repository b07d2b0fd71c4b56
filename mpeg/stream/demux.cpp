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

// At least n bytes from sys.pos when the stream has them; returns the bytes there (up to n).
size_t ensure(Context& c, size_t n) {
    SystemState& sys = c.stream.system;
    if (sys.len - sys.pos >= n) return n;
    if (sys.pos > 0) {
        std::memmove(sys.buf.data(), sys.buf.data() + sys.pos, sys.len - sys.pos);
        sys.len -= sys.pos;
        sys.buf_offset += sys.pos;
        sys.pos = 0;
    }
    while (sys.len < n && !sys.source_end) {
        size_t r = source_read(c, sys.buf.data() + sys.len, sys.buf.size() - sys.len);
        if (r == 0) sys.source_end = true;
        sys.len += r;
    }
    return std::min(n, sys.len);
}

// Passes over n bytes; false when the stream ends first.
bool skip(Context& c, uint64_t n) {
    SystemState& sys = c.stream.system;
    while (n > 0) {
        size_t have = ensure(c, 1);
        if (have == 0) return false;
        size_t take = size_t(std::min<uint64_t>(n, sys.len - sys.pos));
        sys.pos += take;
        n -= take;
    }
    return true;
}

// To the next start code of the system layer (a pack, a system header, a packet or the
// end code): garbage between packs, the rest of a cut pack. False at the stream's end.
bool resync(Context& c) {
    SystemState& sys = c.stream.system;
    for (;;) {
        if (ensure(c, 4) < 4) return false;
        const uint8_t* b = sys.buf.data();
        for (size_t i = sys.pos; i + 4 <= sys.len; ++i)
            if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1 && b[i + 3] >= kEndCode) {
                sys.pos = i;
                return true;
            }
        sys.pos = sys.len - 3;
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

// A packet whose start code is at sys.pos: its video payload is next, or it is passed
// over. False when the stream ends inside it.
bool packet(Context& c, uint8_t id) {
    SystemState& sys = c.stream.system;
    if (ensure(c, 6) < 6) return false;
    const size_t length = size_t(sys.buf[sys.pos + 4]) << 8 | sys.buf[sys.pos + 5];
    const bool video = id >= 0xE0 && id <= 0xEF && (sys.video_id < 0 || id == sys.video_id);
    const bool audio = id >= 0xC0 && id <= 0xDF && sys.packet_sink;
    if (!video && !audio) return skip(c, 6 + uint64_t(length));

    const size_t body = video ? std::min(length, kMaxHeader + 1) : length;
    const size_t have = ensure(c, 6 + body) - 6;
    SystemPacket p;
    p.stream_id = id;
    p.file_offset = file_offset_of_system(sys, sys.buf_offset + sys.pos);
    size_t header = 0;
    if (!packet_header(sys.buf.data() + sys.pos + 6, std::min(body, have), &header, &p))
        return skip(c, 6 + uint64_t(length));
    if (audio) {
        p.data = sys.buf.data() + sys.pos + 6 + header;
        p.size = have - header;  // a packet cut by the end of the file gives what is there
        sys.packet_sink(p);
        return skip(c, 6 + uint64_t(length));
    }
    sys.video_id = id;
    if (p.has_pts && !sys.has_video_pts) sys.has_video_pts = true, sys.first_video_pts = p.pts;
    sys.pos += 6 + header;
    sys.payload_left = length - header;
    if (sys.payload_left > 0) sys.segments.push_back({sys.video_delivered, sys.buf_offset + sys.pos});
    return true;
}

// Walks the system layer up to the next video payload, or to the stream's end.
void next_payload(Context& c) {
    SystemState& sys = c.stream.system;
    while (!sys.ended && sys.payload_left == 0) {
        if (ensure(c, 4) < 4) {
            sys.ended = true;
            break;
        }
        const uint8_t* b = sys.buf.data() + sys.pos;
        const uint8_t id = b[3];
        if (b[0] != 0 || b[1] != 0 || b[2] != 1 || id < kEndCode) {
            if (!resync(c)) sys.ended = true;
            continue;
        }
        if (id == kEndCode) {
            sys.ended = true;
        } else if (id == kPackId) {
            const bool whole = ensure(c, 12) == 12;
            const uint8_t marker = sys.buf[sys.pos + 4];
            if (whole && (marker & 0xC0) == 0x40 && !sys.pack_seen) refuse_mpeg2(c);
            if (whole && (marker & 0xF0) == 0x20) {
                sys.pack_seen = true;
                sys.pos += 12;
            } else {
                sys.pos += 4;  // not a pack header of this stream: look for the next start code
            }
        } else if (id == kSystemHeaderId) {
            if (ensure(c, 6) < 6) sys.ended = true;
            else if (!skip(c, 6 + (uint64_t(sys.buf[sys.pos + 4]) << 8 | sys.buf[sys.pos + 5]))) sys.ended = true;
        } else if (!packet(c, id)) {
            sys.ended = true;
        }
    }
}

}  // namespace

void start_system_stream(Context& c, bool video_cd, uint64_t data_start) {
    StreamState& st = c.stream;
    SystemState& sys = st.system;
    sys.active = true;
    sys.video_cd = video_cd;
    sys.data_start = data_start;
    sys.initial.assign(st.block.begin(), st.block.begin() + std::ptrdiff_t(st.block_len));
    sys.initial_pos = std::min<size_t>(sys.initial.size(), video_cd ? size_t(data_start) : 0);
    if (video_cd) sys.sector.resize(kSectorSize);
    sys.buf.resize(kBufferSize);
    // The bit reader starts over, on the video stream.
    st.block_pos = st.block_len = 0;
    st.file_read = 0;
}

size_t demux_read(Context& c, uint8_t* out, size_t n) {
    SystemState& sys = c.stream.system;
    // Only the segments of bytes the bit reader may still look at are kept: from a little
    // before the bytes it has taken from its block (those still in the block, or read
    // ahead for the worker threads, stay). A reader that reads into a buffer of its own
    // (the sound's) has none pending.
    const StreamState& st = c.stream;
    const uint64_t pending = uint64_t(st.block_len - st.block_pos) + uint64_t(st.ahead.size() - st.ahead_pos);
    const uint64_t taken = sys.video_delivered > pending ? sys.video_delivered - pending : 0;
    const uint64_t oldest = taken > kWindowReach ? taken - kWindowReach : 0;
    size_t keep = 0;
    while (keep + 1 < sys.segments.size() && sys.segments[keep + 1].video <= oldest) ++keep;
    sys.segments.erase(sys.segments.begin(), sys.segments.begin() + std::ptrdiff_t(keep));

    size_t got = 0;
    while (got < n) {
        next_payload(c);
        if (sys.payload_left == 0) break;
        size_t have = ensure(c, 1);
        if (have == 0) {  // the file ends inside the packet
            sys.payload_left = 0;
            sys.ended = true;
            break;
        }
        size_t take = std::min({n - got, sys.payload_left, sys.len - sys.pos});
        const size_t cut = system_code_in(sys.buf.data(), sys.pos, sys.pos + take) - sys.pos;
        if (cut < take) {
            take = cut;
            sys.payload_left = take;
        }
        std::memcpy(out + got, sys.buf.data() + sys.pos, take);
        sys.pos += take;
        sys.payload_left -= take;
        sys.video_delivered += take;
        got += take;
    }
    if (got == 0 && sys.video_id < 0)
        fatal_error(c, "No MPEG-1 video stream in %s\n", c.settings.input_name.c_str());
    return got;
}

int64_t file_offset_of_video(const Context& c, int64_t video_offset) {
    const SystemState& sys = c.stream.system;
    if (!sys.active || video_offset < 0 || sys.segments.empty()) return video_offset;
    // One past the byte before: where a start code ends, even when the next byte lies
    // in the next packet.
    const bool after_byte = video_offset > 0;
    const uint64_t byte = uint64_t(video_offset) - (after_byte ? 1 : 0);
    auto next = std::upper_bound(sys.segments.begin(), sys.segments.end(), byte,
                                 [](uint64_t v, const SystemState::Segment& s) { return v < s.video; });
    const SystemState::Segment& s = next == sys.segments.begin() ? *next : *(next - 1);
    const uint64_t within = byte > s.video ? byte - s.video : 0;
    return int64_t(file_offset_of_system(sys, s.system + within) + (after_byte ? 1 : 0));
}

}  // namespace torvo
