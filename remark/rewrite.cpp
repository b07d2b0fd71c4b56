// The rewrite: the AVI head with corrected sizes, the comment block after the video
// format chunk, then the rest of the AVI file.
#include <cstring>
#include "doslib/library.h"
#include "remark/state.h"

namespace remarq {

namespace {

constexpr uint32_t kSearchArea = 2000;  // "vids" and "strf" are looked for within this
constexpr uint32_t kBlankedText = 32768;  // text_buffer bytes set to blanks first
constexpr uint32_t kCopyPiece = 4 << 20;  // between two looks for a Ctrl-Break

uint64_t padded(uint32_t size) { return uint64_t(size) + (size & 1); }

void refuse_format(State& s) {
    s.lib.status = doslib::kFailure;
    doslib::new_line(s.lib);
    print_field(s, "Format not supported: ", s.avi_name, 46, true);
}

void report_short_read(State& s, const char* name) {
    s.lib.status = doslib::kFailure;
    doslib::new_line(s.lib);
    doslib::new_line(s.lib);
    print_field(s, "Can not read: ", name, kNameField, true);
}

// Offset of the pattern within `length` bytes at `area`, or -1.
long find(State& s, const uint8_t* area, uint32_t length, const char* pattern) {
    doslib::Library& lib = s.lib;
    lib.search_length = uint16_t(length);
    lib.pattern_length = 4;
    if (!doslib::find_text(lib, area, pattern)) return -1;
    return lib.search_length;
}

// Eight bytes (a chunk header) of the AVI file at pos; false past its end.
bool chunk_header_at(State& s, uint64_t pos, uint8_t header[8]) {
    if (pos + 8 > s.avi_length) return false;
    if (pos + 8 <= s.head_length) {
        std::memcpy(header, s.header_buffer + pos, 8);
        return true;
    }
    doslib::seek_file(s.lib, s.avi_handle, uint32_t(pos));
    return doslib::read_file(s.lib, s.avi_handle, header, 8) == 8;
}

// A comment block of an earlier run at the insertion point: a ptxt chunk, or a JUNK
// chunk directly followed by one. Its length, 0 when there is none.
uint64_t existing_block(State& s) {
    uint8_t h[8];
    uint64_t at = s.insert_offset;
    if (!chunk_header_at(s, at, h)) return 0;
    uint64_t junk = 0;
    if (std::memcmp(h, "JUNK", 4) == 0) {
        junk = 8 + padded(get32(h + 4));
        if (!chunk_header_at(s, at + junk, h)) return 0;
    }
    if (std::memcmp(h, "ptxt", 4) != 0) return 0;
    return junk + 8 + padded(get32(h + 4));
}

void put_id(uint8_t* p, const char* id, uint32_t size) {
    std::memcpy(p, id, 4);
    put32(p + 4, size);
}

// A stopped rewrite is of no use and may fill the disk: closed before its commit, the
// new file goes, and the output's name keeps what it held.
void remove_output(State& s) {
    doslib::close_file(s.lib, s.out_handle);
    s.out_handle = 0;
}

// The whole new file onto the disk and under the output's name.
void commit_output(State& s) {
    pc::DosResult r = s.lib.machine.dos().commit(s.out_handle);
    if (r.ok()) return;
    if (r.value == pc::kDiskFull) {
        s.lib.status = doslib::kStop;
        return;
    }
    s.lib.status = doslib::kFailure;
    doslib::new_line(s.lib);
    doslib::new_line(s.lib);
    print_field(s, "Can not create: ", s.out_name, kNameField, true);
}

// A text whose length no seek tells (a pipe, a device such as /dev/zero) is read to its
// end; one that runs past the limit is too big.
uint32_t read_text_to_end(State& s) {
    uint32_t got = 0;
    for (;;) {
        uint32_t n = doslib::read_file(s.lib, s.text_handle, s.text_buffer + got, kTextLimit + 1 - got);
        if (n == 0) return got;
        got += n;
        if (got > kTextLimit) return got;
    }
}

}  // namespace

uint16_t junk_for(uint16_t t) {
    uint16_t r = uint16_t((2048 - (t + 8) % 2048) % 2048);
    if (r == 0) return 0;
    return r < 8 ? uint16_t(r + 2048) : r;
}

void locate_insert_point(State& s) {
    const uint8_t* h = s.header_buffer;
    uint32_t n = s.head_length;
    // A file of 4 GB or more has sizes the RIFF fields cannot hold (DOS reports at most
    // 4 GB - 1), and its rest would be copied short.
    if (s.avi_length == 0xFFFFFFFF) return refuse_format(s);
    // The sizes corrected later must be the ones of the RIFF, the header list and the
    // video stream's list, so those are checked to be where they are expected.
    if (n < 24 || std::memcmp(h + 8, "AVI ", 4) != 0 || std::memcmp(h + 12, "LIST", 4) != 0 ||
        std::memcmp(h + 20, "hdrl", 4) != 0)
        return refuse_format(s);
    s.riff_size = get32(h + 4);
    s.hdrl_size = get32(h + 16);
    long p = find(s, h, std::min(n, kSearchArea), "vids");
    if (p < 20 || std::memcmp(h + p - 12, "strl", 4) != 0 || std::memcmp(h + p - 8, "strh", 4) != 0)
        return refuse_format(s);
    s.strl_size_offset = uint16_t(p - 16);
    s.strl_size = get32(h + s.strl_size_offset);
    long f = find(s, h + p, std::min(n - uint32_t(p), kSearchArea), "strf");
    if (f < 0) return refuse_format(s);
    uint64_t q = uint64_t(p) + uint64_t(f);
    if (q + 8 > n) return refuse_format(s);
    uint32_t format_size = get32(h + q + 4);
    uint64_t insert = q + 8 + format_size;
    // An odd format chunk would leave its pad byte behind the block; a format chunk that
    // runs past the head read, or out of its lists, is not a file this program knows.
    uint64_t strl_end = std::min(uint64_t(p) - 12 + s.strl_size, 20 + uint64_t(s.hdrl_size));
    if ((format_size & 1) || insert > n || insert > strl_end) return refuse_format(s);
    s.insert_offset = uint16_t(insert);
    // An old block comes off the sizes of the lists it stands in, so it must lie
    // within them (and within the file).
    uint64_t u = existing_block(s);
    if (s.insert_offset + u > std::min<uint64_t>(s.avi_length, strl_end)) return refuse_format(s);
    s.removed_length = uint32_t(u);
    s.resume_offset = s.insert_offset + s.removed_length;
}

void check_text_file(State& s) {
    doslib::Library& lib = s.lib;
    s.text_length = doslib::seek_end(lib, s.text_handle);
    bool sized = s.text_length > 0;
    std::memset(s.text_buffer, ' ', kBlankedText);  // the pad byte of an odd length stays a blank
    if (!sized) s.text_length = read_text_to_end(s);
    if (s.text_length > kTextLimit) {
        lib.status = doslib::kFailure;
        doslib::new_line(lib);
        doslib::new_line(lib);
        print_field(s, "Text file too big. 28000 byte limit.", nullptr, 0, true);
        return;
    }
    if (!sized) return;
    doslib::seek_file(lib, s.text_handle, 0);
    if (doslib::read_file(lib, s.text_handle, s.text_buffer, s.text_length) != s.text_length)
        report_short_read(s, s.text_name);
}

void insert_comment(State& s) {
    doslib::Library& lib = s.lib;
    doslib::new_line(lib);
    print_field(s, "Writing ", s.out_name, kNameField, false);

    s.text_size = uint16_t((s.text_length + 1) & ~1u);
    s.junk_length = junk_for(s.text_size);
    uint32_t b = uint32_t(s.junk_length) + 8 + s.text_size;
    uint32_t grow = b - s.removed_length;  // modulo 2^32, like the size fields
    s.riff_size += grow;
    s.hdrl_size += grow;
    s.strl_size += grow;
    put32(s.header_buffer + 4, s.riff_size);
    put32(s.header_buffer + 16, s.hdrl_size);
    put32(s.header_buffer + s.strl_size_offset, s.strl_size);

    doslib::write_file(lib, s.out_handle, s.header_buffer, s.insert_offset);
    uint8_t block_head[2048 + 8 + 8 + 8] = {};
    size_t head = 0;
    if (s.junk_length != 0) {
        put_id(block_head, "JUNK", s.junk_length - 8u);
        head = s.junk_length;
    }
    put_id(block_head + head, "ptxt", s.text_size);
    head += 8;
    if (lib.status == doslib::kAllWell) doslib::write_file(lib, s.out_handle, block_head, uint32_t(head));
    if (lib.status == doslib::kAllWell) doslib::write_file(lib, s.out_handle, s.text_buffer, s.text_size);

    s.remaining = s.avi_length - s.resume_offset;
    doslib::seek_file(lib, s.avi_handle, s.resume_offset);
    uint32_t left = s.remaining;
    // The host copies in its kernel; the pieces let a Ctrl-Break in during a long copy.
    while (lib.status == doslib::kAllWell && left > 0) {
        uint32_t piece = std::min(left, kCopyPiece);
        uint32_t copied = doslib::copy_file(lib, s.avi_handle, s.out_handle, piece);
        left -= copied;
        if (copied != piece) {
            // The AVI's position moved by what was copied: a file still longer than
            // that means the output's disk is full, else the AVI shrank.
            if (doslib::seek_end(lib, s.avi_handle) > s.avi_length - left) lib.status = doslib::kStop;
            else report_short_read(s, s.avi_name);
            break;
        }
        lib.machine.service();
    }
    if (lib.status == doslib::kAllWell) update_index(s, grow);
    if (lib.status == doslib::kAllWell) commit_output(s);

    if (lib.status == doslib::kAllWell) return;
    if (lib.status == doslib::kStop && !lib.break_seen) {
        doslib::new_line(lib);
        doslib::new_line(lib);
        print_field(s, "Disk full.", nullptr, 0, true);
    }
    remove_output(s);
}

}  // namespace remarq
