// The rewrite: the AVI head with corrected sizes, the comment block after the video
// format chunk, then the rest of the AVI file.
#include <cstring>
#include "doslib/library.h"
#include "remark/context.h"

namespace remarq {

namespace {

constexpr uint32_t kSearchArea = 2000;  // "vids" and "strf" are looked for within this
constexpr uint32_t kBlankedText = 32768;  // text_buffer bytes set to blanks first
constexpr uint32_t kCopyPiece = 4 << 20;  // between two looks for a Ctrl-Break

uint64_t padded(uint32_t size) { return uint64_t(size) + (size & 1); }

void refuse_format(Context& c) {
    c.lib.status = doslib::kFailure;
    doslib::new_line(c.lib);
    print_field(c, "Format not supported: ", c.avi_name, 46, true);
}

void report_short_read(Context& c, const char* name) {
    c.lib.status = doslib::kFailure;
    doslib::new_line(c.lib);
    doslib::new_line(c.lib);
    print_field(c, "Can not read: ", name, kNameField, true);
}

// Offset of the pattern within `length` bytes at `area`, or -1.
long find(Context& c, const uint8_t* area, uint32_t length, const char* pattern) {
    doslib::Library& lib = c.lib;
    lib.search_length = uint16_t(length);
    lib.pattern_length = 4;
    if (!doslib::find_text(lib, area, pattern)) return -1;
    return lib.search_length;
}

// Eight bytes (a chunk header) of the AVI file at pos; false past its end.
bool chunk_header_at(Context& c, uint64_t pos, uint8_t header[8]) {
    if (pos + 8 > c.avi_length) return false;
    if (pos + 8 <= c.head_length) {
        std::memcpy(header, c.header_buffer + pos, 8);
        return true;
    }
    doslib::seek_file(c.lib, c.avi_handle, uint32_t(pos));
    return doslib::read_file(c.lib, c.avi_handle, header, 8) == 8;
}

// A comment block of an earlier run at the insertion point: a ptxt chunk, or a JUNK
// chunk directly followed by one. Its length, 0 when there is none.
uint64_t existing_block(Context& c) {
    uint8_t h[8];
    uint64_t at = c.insert_offset;
    if (!chunk_header_at(c, at, h)) return 0;
    uint64_t junk = 0;
    if (std::memcmp(h, "JUNK", 4) == 0) {
        junk = 8 + padded(get32(h + 4));
        if (!chunk_header_at(c, at + junk, h)) return 0;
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
void remove_output(Context& c) {
    doslib::close_file(c.lib, c.out_handle);
    c.out_handle = 0;
}

// The whole new file onto the disk and under the output's name.
void commit_output(Context& c) {
    pc::DosResult r = c.lib.machine.dos().commit(c.out_handle);
    if (r.ok()) return;
    if (r.value == pc::kDiskFull) {
        c.lib.status = doslib::kStop;
        return;
    }
    c.lib.status = doslib::kFailure;
    doslib::new_line(c.lib);
    doslib::new_line(c.lib);
    print_field(c, "Can not create: ", c.out_name, kNameField, true);
}

// A text whose length no seek tells (a pipe, a device such as /dev/zero) is read to its
// end; one that runs past the limit is too big.
uint32_t read_text_to_end(Context& c) {
    uint32_t got = 0;
    for (;;) {
        uint32_t n = doslib::read_file(c.lib, c.text_handle, c.text_buffer + got, kTextLimit + 1 - got);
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

void locate_insert_point(Context& c) {
    const uint8_t* h = c.header_buffer;
    uint32_t n = c.head_length;
    // A file of 4 GB or more has sizes the RIFF fields cannot hold (DOS reports at most
    // 4 GB - 1), and its rest would be copied short.
    if (c.avi_length == 0xFFFFFFFF) return refuse_format(c);
    // The sizes corrected later must be the ones of the RIFF, the header list and the
    // video stream's list, so those are checked to be where they are expected.
    if (n < 24 || std::memcmp(h + 8, "AVI ", 4) != 0 || std::memcmp(h + 12, "LIST", 4) != 0 ||
        std::memcmp(h + 20, "hdrl", 4) != 0)
        return refuse_format(c);
    c.riff_size = get32(h + 4);
    c.hdrl_size = get32(h + 16);
    long p = find(c, h, std::min(n, kSearchArea), "vids");
    if (p < 20 || std::memcmp(h + p - 12, "strl", 4) != 0 || std::memcmp(h + p - 8, "strh", 4) != 0)
        return refuse_format(c);
    c.strl_size_offset = uint16_t(p - 16);
    c.strl_size = get32(h + c.strl_size_offset);
    long f = find(c, h + p, std::min(n - uint32_t(p), kSearchArea), "strf");
    if (f < 0) return refuse_format(c);
    uint64_t q = uint64_t(p) + uint64_t(f);
    if (q + 8 > n) return refuse_format(c);
    uint32_t format_size = get32(h + q + 4);
    uint64_t insert = q + 8 + format_size;
    // An odd format chunk would leave its pad byte behind the block; a format chunk that
    // runs past the head read, or out of its lists, is not a file this program knows.
    uint64_t strl_end = std::min(uint64_t(p) - 12 + c.strl_size, 20 + uint64_t(c.hdrl_size));
    if ((format_size & 1) || insert > n || insert > strl_end) return refuse_format(c);
    c.insert_offset = uint16_t(insert);
    // An old block comes off the sizes of the lists it stands in, so it must lie
    // within them (and within the file).
    uint64_t u = existing_block(c);
    if (c.insert_offset + u > std::min<uint64_t>(c.avi_length, strl_end)) return refuse_format(c);
    c.removed_length = uint32_t(u);
    c.resume_offset = c.insert_offset + c.removed_length;
}

void check_text_file(Context& c) {
    doslib::Library& lib = c.lib;
    c.text_length = doslib::seek_end(lib, c.text_handle);
    bool sized = c.text_length > 0;
    std::memset(c.text_buffer, ' ', kBlankedText);  // the pad byte of an odd length stays a blank
    if (!sized) c.text_length = read_text_to_end(c);
    if (c.text_length > kTextLimit) {
        lib.status = doslib::kFailure;
        doslib::new_line(lib);
        doslib::new_line(lib);
        print_field(c, "Text file too big. 28000 byte limit.", nullptr, 0, true);
        return;
    }
    if (!sized) return;
    doslib::seek_file(lib, c.text_handle, 0);
    if (doslib::read_file(lib, c.text_handle, c.text_buffer, c.text_length) != c.text_length)
        report_short_read(c, c.text_name);
}

void insert_comment(Context& c) {
    doslib::Library& lib = c.lib;
    doslib::new_line(lib);
    print_field(c, "Writing ", c.out_name, kNameField, false);

    c.text_size = uint16_t((c.text_length + 1) & ~1u);
    c.junk_length = junk_for(c.text_size);
    uint32_t b = uint32_t(c.junk_length) + 8 + c.text_size;
    uint32_t grow = b - c.removed_length;  // modulo 2^32, like the size fields
    c.riff_size += grow;
    c.hdrl_size += grow;
    c.strl_size += grow;
    put32(c.header_buffer + 4, c.riff_size);
    put32(c.header_buffer + 16, c.hdrl_size);
    put32(c.header_buffer + c.strl_size_offset, c.strl_size);

    doslib::write_file(lib, c.out_handle, c.header_buffer, c.insert_offset);
    uint8_t block_head[2048 + 8 + 8 + 8] = {};
    size_t head = 0;
    if (c.junk_length != 0) {
        put_id(block_head, "JUNK", c.junk_length - 8u);
        head = c.junk_length;
    }
    put_id(block_head + head, "ptxt", c.text_size);
    head += 8;
    if (lib.status == doslib::kAllWell) doslib::write_file(lib, c.out_handle, block_head, uint32_t(head));
    if (lib.status == doslib::kAllWell) doslib::write_file(lib, c.out_handle, c.text_buffer, c.text_size);

    c.remaining = c.avi_length - c.resume_offset;
    doslib::seek_file(lib, c.avi_handle, c.resume_offset);
    uint32_t left = c.remaining;
    // The host copies in its kernel; the pieces let a Ctrl-Break in during a long copy.
    while (lib.status == doslib::kAllWell && left > 0) {
        uint32_t piece = std::min(left, kCopyPiece);
        uint32_t copied = doslib::copy_file(lib, c.avi_handle, c.out_handle, piece);
        left -= copied;
        if (copied != piece) {
            // The AVI's position moved by what was copied: a file still longer than
            // that means the output's disk is full, else the AVI shrank.
            if (doslib::seek_end(lib, c.avi_handle) > c.avi_length - left) lib.status = doslib::kStop;
            else report_short_read(c, c.avi_name);
            break;
        }
        lib.machine.service();
    }
    if (lib.status == doslib::kAllWell) update_index(c, grow);
    if (lib.status == doslib::kAllWell) commit_output(c);

    if (lib.status == doslib::kAllWell) return;
    if (lib.status == doslib::kStop && !lib.break_seen) {
        doslib::new_line(lib);
        doslib::new_line(lib);
        print_field(c, "Disk full.", nullptr, 0, true);
    }
    remove_output(c);
}

}  // namespace remarq
