// Index shift: idx1 offsets counted from the file start move with the inserted block.
#include <cstring>
#include "doslib/library.h"
#include "remark/context.h"

namespace remarq {

namespace {

constexpr uint32_t kIndexBlock = 32768;  // 2048 entries
constexpr uint32_t kIdxArea = 65535;     // "idx1" is looked for this far behind movi

// The movi list among the top-level chunks of the new file (never the letters "movi"
// inside a comment or a header): the file position of its list type, or 0.
uint64_t find_movi(Context& c, uint64_t file_length) {
    doslib::Library& lib = c.lib;
    uint8_t h[12];
    for (uint64_t pos = 12; pos + 12 <= file_length;) {
        doslib::seek_file(lib, c.out_handle, uint32_t(pos));
        if (doslib::read_file(lib, c.out_handle, h, 12) != 12) return 0;
        if (std::memcmp(h, "LIST", 4) == 0 && std::memcmp(h + 8, "movi", 4) == 0) return pos + 8;
        uint32_t size = get32(h + 4);
        pos += 8 + uint64_t(size) + (size & 1);
    }
    return 0;
}

}  // namespace

void update_index(Context& c, uint32_t shift) {
    doslib::Library& lib = c.lib;
    uint8_t* buf = c.header_buffer;
    uint64_t file_length = doslib::seek_end(lib, c.out_handle);
    uint64_t movi = find_movi(c, file_length);
    if (movi == 0) return;
    uint8_t size[4];
    doslib::seek_file(lib, c.out_handle, uint32_t(movi - 4));
    if (doslib::read_file(lib, c.out_handle, size, 4) != 4) return;
    uint64_t movi_end = movi + get32(size);
    if (movi_end >= file_length) return;
    doslib::seek_file(lib, c.out_handle, uint32_t(movi_end));
    uint32_t got = doslib::read_file(lib, c.out_handle, buf, kIdxArea);
    lib.search_length = uint16_t(got);
    lib.pattern_length = 4;
    if (!doslib::find_text(lib, buf, "idx1")) return;
    uint32_t at = lib.search_length;
    if (at + 20 > got) return;  // no room for a first entry's offset
    uint64_t entries_at = movi_end + at + 8;
    // The index is taken as far as the file holds it, however many entries it has.
    uint64_t z = std::min<uint64_t>(get32(buf + at + 4), file_length - entries_at);
    uint64_t entries = z / 16;
    if (entries == 0) return;
    if (get32(buf + at + 16) == 4) return;  // offsets count from the movi list

    for (uint64_t done = 0; done < entries && lib.status == doslib::kAllWell;) {
        uint32_t n = uint32_t(std::min<uint64_t>(entries - done, kIndexBlock / 16));
        uint64_t pos = entries_at + done * 16;
        doslib::seek_file(lib, c.out_handle, uint32_t(pos));
        if (doslib::read_file(lib, c.out_handle, buf, n * 16) != n * 16) return;
        for (uint32_t e = 0; e < n; ++e) {
            uint8_t* p = buf + e * 16 + 8;
            put32(p, get32(p) + shift);
        }
        doslib::seek_file(lib, c.out_handle, uint32_t(pos));
        doslib::write_file(lib, c.out_handle, buf, n * 16);
        done += n;
    }
}

}  // namespace remarq
