// A Video CD track file as a CD-ROM drive hands it out: RIFF form "CDXA", then one raw
// 2352-byte Mode 2 Form 2 sector for each 2324-byte pack of a system stream.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace torvo_test {

// An empty sector: what a track holds between its packs in places.
constexpr size_t kEmptySector = ~size_t(0);

// stream: the system stream, cut into 2324-byte data fields (the last padded with zeros);
// empty_at: the data-field index before which one empty sector is put, or none.
inline std::vector<uint8_t> cdxa_track(const std::vector<uint8_t>& stream, size_t empty_at = kEmptySector) {
    constexpr size_t kSector = 2352, kData = 2324;
    std::vector<uint8_t> sectors;
    auto add_sector = [&](const uint8_t* data, size_t n, uint8_t submode) {
        const size_t lba = sectors.size() / kSector + 150;  // two seconds of lead-in
        auto bcd = [](size_t v) { return uint8_t(v / 10 << 4 | v % 10); };
        uint8_t head[24] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,
                            bcd(lba / 75 / 60), bcd(lba / 75 % 60), bcd(lba % 75), 2,
                            1, 1, submode, 0x0F, 1, 1, submode, 0x0F};
        sectors.insert(sectors.end(), head, head + 24);
        const size_t at = sectors.size();
        sectors.resize(at + kData + 4, 0);
        if (n) std::memcpy(sectors.data() + at, data, n);
    };
    for (size_t off = 0, index = 0; off < stream.size(); off += kData, ++index) {
        if (index == empty_at) add_sector(nullptr, 0, 0);
        const size_t n = std::min(kData, stream.size() - off);
        // A video packet in the pack marks the sector video (62h), else audio (64h).
        bool video = false;
        for (size_t i = off; i + 4 <= off + n && !video; ++i)
            video = stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1 && (stream[i + 3] & 0xF0) == 0xE0;
        add_sector(stream.data() + off, n, video ? 0x62 : 0x64);
    }
    std::vector<uint8_t> file(44 + sectors.size());
    auto le32 = [&](size_t at, size_t v) {
        for (int i = 0; i < 4; ++i) file[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    const uint8_t fmt[16] = {0, 0, 0, 0, 0x11, 0x55, 'X', 'A', 1, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(file.data(), "RIFF", 4);
    le32(4, 36 + sectors.size());
    std::memcpy(file.data() + 8, "CDXAfmt ", 8);
    le32(16, 16);
    std::memcpy(file.data() + 20, fmt, 16);
    std::memcpy(file.data() + 36, "data", 4);
    le32(40, sectors.size());
    if (!sectors.empty()) std::memcpy(file.data() + 44, sectors.data(), sectors.size());
    return file;
}

}  // namespace torvo_test
