// The system stream as it lies in the file: the file itself, or the concatenated data
// fields of a Video CD track's 2352-byte Mode 2 sectors (12 bytes of sync, 4 of header,
// 8 of subheader, 2324 of data, 4 of EDC). Every sector's data field is taken: those
// holding neither video nor audio carry padding or zeros, which the pack walk passes over.
#include <algorithm>
#include <cstring>
#include "mpeg/stream/demux.h"

namespace torvo {

namespace {

// Bytes of the file in order: first those read before the kind was known.
size_t file_read(Context& c, uint8_t* out, size_t n) {
    SystemState& sys = c.stream.system;
    if (sys.initial_pos < sys.initial.size()) {
        size_t take = std::min(n, sys.initial.size() - sys.initial_pos);
        std::memcpy(out, sys.initial.data() + sys.initial_pos, take);
        sys.initial_pos += take;
        return take;
    }
    if (c.stream.input_file < 0) return 0;
    pc::DosResult r = c.machine.dos().read(uint16_t(c.stream.input_file), out, uint32_t(n));
    return r.ok() ? r.value : 0;  // a read error counts as the end of the file
}

// n bytes unless the file ends first.
size_t file_read_full(Context& c, uint8_t* out, size_t n) {
    size_t got = 0;
    while (got < n) {
        size_t r = file_read(c, out + got, n - got);
        if (r == 0) break;
        got += r;
    }
    return got;
}

}  // namespace

size_t source_read(Context& c, uint8_t* out, size_t n) {
    SystemState& sys = c.stream.system;
    if (!sys.video_cd) return file_read(c, out, n);
    size_t got = 0;
    while (got < n) {
        if (sys.sector_pos == sys.sector_len) {
            size_t raw = file_read_full(c, sys.sector.data(), kSectorSize);
            if (raw <= kSectorHeader) break;
            sys.sector_pos = kSectorHeader;
            sys.sector_len = std::min(raw, kSectorHeader + kSectorData);
        }
        size_t take = std::min(n - got, sys.sector_len - sys.sector_pos);
        std::memcpy(out + got, sys.sector.data() + sys.sector_pos, take);
        sys.sector_pos += take;
        got += take;
    }
    return got;
}

uint64_t file_offset_of_system(const SystemState& sys, uint64_t system_offset) {
    if (!sys.video_cd) return system_offset;
    return sys.data_start + system_offset / kSectorData * kSectorSize + kSectorHeader + system_offset % kSectorData;
}

}  // namespace torvo
