// The frame sequencer: the video frames of the open file one after the other, pass
// after pass, through the idx1 index or by walking the chunks of the movi list.
#include <algorithm>
#include <cstring>
#include "avi/context.h"
#include "avi/player/bytes.h"
#include "avi/player/player.h"
#include "doslib/library.h"

namespace flicka {

namespace {

constexpr uint32_t kHeaderRead = 65535;
constexpr uint32_t kJunkSearch = 4000;
constexpr uint32_t kIdx1Search = 32768;
constexpr uint16_t kGiveUp = 1000;
constexpr uint32_t kEntry = 16;

enum class Step { kNone, kFrame, kLastInWindow };

bool is_video(const uint8_t* id) { return id[0] == '0' && id[1] == '0'; }
bool is_rle_chunk(const uint8_t* id) { return is_code(id, "00dc"); }
uint32_t even(uint32_t size) { return size + (size & 1); }

// The first video chunk's type: "dc" marks RLE8 frames in a file that declares none,
// unless the chunk holds exactly one uncompressed frame (ffmpeg and others store raw
// frames in "dc" chunks too; an RLE8 frame of exactly that size is not met in practice).
void note_first_chunk(AviInfo& info, const uint8_t* id, uint32_t size) {
    if (info.compression != kCompressionDib || !is_rle_chunk(id)) return;
    if (size == uint32_t(info.row_stride) * info.height) return;
    info.compression = kCompressionRle8;
}

// Positions past 4 GB (a damaged size) stay past the end of any file.
uint32_t advance(uint32_t position, uint64_t by) {
    uint64_t p = uint64_t(position) + by;
    return p > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(p);
}

// Reads `count` bytes at `position` into `buf`; what the file does not hold reads as 0.
void read_at(Context& c, uint32_t position, uint8_t* buf, uint32_t count) {
    PlayerState& p = c.player;
    uint32_t got = 0;
    if (position < p.frame_cursor.file_size) {
        doslib::seek_file(c.lib, p.file_handle, position);
        got = doslib::read_file(c.lib, p.file_handle, buf, count);
        if (got > count) got = 0;
    }
    std::memset(buf + got, 0, count - got);
}

// A frame's position and size, the size bounded by the file and by frame_buffer.
void set_frame(FrameCursor& cursor, uint32_t position, uint32_t size) {
    cursor.frame_position = position;
    uint32_t room = position < cursor.file_size ? cursor.file_size - position : 0;
    cursor.frame_size = std::min({size, room, kFrameBufferSize});
}

// Counts one passed-over chunk or entry; false (with status 1) at the limit.
bool count_skip(Context& c) {
    if (++c.player.frame_cursor.skipped < kGiveUp) return true;
    c.lib.status = doslib::kFailure;
    return false;
}

// Without the index: at walk_position, steps over a JUNK chunk (when `junk`), a
// LIST header and a "rec " list type; leaves the chunk header there in `head`.
void enter_chunk(Context& c, uint8_t* head, bool junk) {
    FrameCursor& cursor = c.player.frame_cursor;
    read_at(c, cursor.walk_position, head, 8);
    if (junk && is_code(head, "JUNK")) {
        cursor.walk_position = advance(cursor.walk_position, 8 + uint64_t(even(le32(head + 4))));
        read_at(c, cursor.walk_position, head, 8);
    }
    if (is_code(head, "LIST")) {
        cursor.walk_position = advance(cursor.walk_position, 8);
        read_at(c, cursor.walk_position, head, 8);
    }
    if (is_code(head, "rec ")) {
        cursor.walk_position = advance(cursor.walk_position, 4);
        read_at(c, cursor.walk_position, head, 8);
    }
}

// Walks chunks from walk_position to the next video chunk, whose header is left in
// `head`; false when 1,000 others came first.
bool walk_to_frame(Context& c, uint8_t* head, bool junk) {
    FrameCursor& cursor = c.player.frame_cursor;
    cursor.skipped = 0;
    for (;;) {
        enter_chunk(c, head, junk);
        if (is_video(head)) return true;
        if (!count_skip(c)) return false;
        cursor.walk_position = advance(cursor.walk_position, 8 + uint64_t(even(le32(head + 4))));
    }
}

// Whether the chunk header at `position` is that of index entry `e`.
bool names_header(Context& c, uint32_t position, const uint8_t* e) {
    uint8_t head[8];
    read_at(c, position, head, 8);
    return std::memcmp(head, e, 4) == 0 && le32(head + 4) == le32(e + 12);
}

// The idx1 index behind the movi list whose list type is at m.
bool find_index(Context& c, uint32_t m, uint32_t list_size) {
    PlayerState& p = c.player;
    FrameCursor& cursor = p.frame_cursor;
    cursor.index_base = m + 8;
    uint32_t end = advance(m, list_size);
    read_at(c, end, p.index_buffer, kIdx1Search);
    uint32_t idx1 = find_code(p.index_buffer, kIdx1Search, 0, kIdx1Search, "idx1");
    if (idx1 == kIdx1Search) return false;

    uint32_t entries = advance(end, uint64_t(idx1) + 8);
    read_at(c, entries, p.index_buffer, kIndexBufferSize);
    bool from_file_start = le32(p.index_buffer + 8) != 4;
    cursor.skipped = 0;
    uint32_t k = 0;
    while (!is_video(p.index_buffer + k * kEntry)) {
        if (!count_skip(c)) return false;
        ++k;
    }
    const uint8_t* e = p.index_buffer + k * kEntry;
    uint32_t offset = le32(e + 8), length = le32(e + 12);
    if (from_file_start) {
        // The offsets name chunk headers: counted from "movi" (an index without entries
        // for its "rec " lists) or from the file start, whichever holds the entry's own
        // id and size. Otherwise they are taken as 4 bytes before the data.
        if (names_header(c, advance(m, offset), e)) cursor.index_base = m + 8;
        else cursor.index_base = names_header(c, offset, e) ? 8 : 4;
    }
    note_first_chunk(p.avi_info, e, length);
    set_frame(cursor, advance(offset, cursor.index_base), length);
    cursor.index_mode = true;
    read_at(c, entries + k * kEntry, p.index_buffer, kIndexBufferSize);
    cursor.walk_position = kEntry;
    cursor.first_position = 0;
    return true;
}

// The movi list among the top-level chunks of the RIFF form, so that nothing inside
// another chunk (a comment text reading "LIST" and "movi") is taken for it: the file
// position of its list type. False when the walk meets no such list.
bool walk_to_movi(Context& c, uint32_t& m, uint32_t& list_size) {
    uint8_t head[12];
    uint64_t position = 12;
    for (uint16_t n = 0; n < kGiveUp && position + 12 <= c.player.frame_cursor.file_size; ++n) {
        read_at(c, uint32_t(position), head, 12);
        list_size = le32(head + 4);
        if (is_code(head, "LIST") && is_code(head + 8, "movi")) {
            m = uint32_t(position + 8);
            return true;
        }
        position += 8 + uint64_t(list_size) + (list_size & 1);
    }
    return false;
}

// For a file the walk cannot follow (damaged sizes): the first "movi" from `from` on
// in the header read that is a list type (LIST and a size before it), so the word
// inside a comment text ("movie") is passed over; failing that, the first "movi" at all.
uint32_t search_movi(const uint8_t* buf, uint32_t from) {
    uint32_t first = find_code(buf, kHeaderRead, from, kHeaderRead, "movi");
    for (uint32_t m = first; m != kHeaderRead; m = find_code(buf, kHeaderRead, m + 1, kHeaderRead, "movi"))
        if (m >= 8 && is_code(buf + m - 8, "LIST")) return m;
    return first;
}

// The movi list's list type (file position) and size; false when there is none.
bool find_movi(Context& c, uint32_t& m, uint32_t& list_size) {
    if (walk_to_movi(c, m, list_size)) return true;
    const uint8_t* buf = c.player.frame_buffer;
    uint32_t start = 0;
    uint32_t junk = find_code(buf, kHeaderRead, 0, kJunkSearch, "JUNK");
    if (junk != kHeaderRead) start = junk + le16(buf + junk + 4) + 8;
    m = search_movi(buf, start);
    // A JUNK chunk found inside the movi list (a short file) lies past its start.
    if (m == kHeaderRead && start != 0) m = search_movi(buf, 0);
    if (m == kHeaderRead) return false;
    list_size = m >= 4 ? le32(buf + m - 4) : 0;
    return true;
}

// The first frame of the file.
bool locate_frames(Context& c) {
    PlayerState& p = c.player;
    FrameCursor& cursor = p.frame_cursor;
    cursor.index_mode = false;
    read_at(c, 0, p.frame_buffer, kHeaderRead);
    uint32_t m = 0, list_size = 0;
    if (!find_movi(c, m, list_size)) return false;
    if (find_index(c, m, list_size)) return true;
    if (c.lib.status != doslib::kAllWell) return false;

    uint8_t head[8];
    cursor.walk_position = m + 4;
    read_at(c, cursor.walk_position, head, 8);
    if (is_code(head, "LIST")) cursor.walk_position += 8;
    if (!walk_to_frame(c, head, false)) return false;
    uint32_t size = le32(head + 4);
    note_first_chunk(p.avi_info, head, size);
    cursor.first_position = cursor.walk_position;
    set_frame(cursor, advance(cursor.walk_position, 8), size);
    cursor.walk_position = advance(cursor.walk_position, 8 + uint64_t(even(size)));
    return true;
}

Step step_frame(Context& c) {
    PlayerState& p = c.player;
    FrameCursor& cursor = p.frame_cursor;
    if (cursor.index_mode) {
        cursor.skipped = 0;
        for (;;) {
            // The window is 64 KB: positions are taken as 16 bits.
            const uint8_t* e = p.index_buffer + (cursor.walk_position & 0xFFFF);
            cursor.walk_position = (cursor.walk_position + kEntry) & 0xFFFF;
            if (is_video(e)) {
                set_frame(cursor, advance(le32(e + 8), cursor.index_base), le32(e + 12));
                return cursor.walk_position == 0 ? Step::kLastInWindow : Step::kFrame;
            }
            if (!count_skip(c)) return Step::kNone;
        }
    }
    uint8_t head[8];
    if (!walk_to_frame(c, head, true)) return Step::kNone;
    uint32_t size = even(le32(head + 4));
    set_frame(cursor, advance(cursor.walk_position, 8), size);
    cursor.walk_position = advance(cursor.walk_position, 8 + uint64_t(size));
    return Step::kFrame;
}

}  // namespace

bool next_frame(Context& c) {
    PlayerState& p = c.player;
    FrameCursor& cursor = p.frame_cursor;
    PlayerOptions& o = p.player_options;
    Step step = Step::kNone;
    if (cursor.frames_left == 0) {
        bool used_up = false;
        if (!o.loop_forever) used_up = --o.loop_count == 0;
        if (!used_up) {
            cursor.frames_left = p.avi_info.frame_count;
            cursor.walk_position = cursor.first_position;
            cursor.xms_read_offset = 0;
            p.frame_number = 0;
            step = step_frame(c);
        }
    } else if (!cursor.located) {
        cursor.located = true;
        cursor.xms_read_offset = 0;
        step = locate_frames(c) ? Step::kFrame : Step::kNone;
    } else {
        step = step_frame(c);
    }
    if (c.lib.status == doslib::kFailure || step == Step::kNone) {
        cursor.frames_left = 1;
        cursor.xms_read_offset = 0;
        step = Step::kNone;
    }
    if (step == Step::kLastInWindow) cursor.frames_left = 0;
    else --cursor.frames_left;
    return step != Step::kNone;
}

void read_frame(Context& c) {
    PlayerState& p = c.player;
    FrameCursor& cursor = p.frame_cursor;
    if (p.xms.frames_in_xms) {
        xms_to_frame_buffer(c);
        return;
    }
    doslib::seek_file(c.lib, p.file_handle, cursor.frame_position);
    uint32_t at = 0;
    for (uint32_t k = 0; k < (cursor.frame_size >> 16); ++k) {
        doslib::read_file(c.lib, p.file_handle, p.frame_buffer + at, 32768);
        doslib::read_file(c.lib, p.file_handle, p.frame_buffer + at + 32768, 32768);
        at += 65536;
    }
    // The rest is read in whole 2 KB units, within the buffer.
    uint32_t r = cursor.frame_size & 0xFFFF;
    if (r + 2048 <= 65535) r = (r + 2048) & ~2047u;
    r = std::min(r, kFrameBufferSize - at);
    doslib::read_file(c.lib, p.file_handle, p.frame_buffer + at, r);
}

}  // namespace flicka
