// Little-endian fields and four-character codes inside the player's buffers.
#pragma once
#include <cstdint>
#include <cstring>

namespace flicka {

inline uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
inline void put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void put32(uint8_t* p, uint32_t v) { put16(p, uint16_t(v)); put16(p + 2, uint16_t(v >> 16)); }
inline bool is_code(const uint8_t* p, const char* code) { return std::memcmp(p, code, 4) == 0; }

// Position of the first `code` starting within [from, from + length) of `buf`, whose
// `size` bytes may all be read; `size` when there is none.
inline uint32_t find_code(const uint8_t* buf, uint32_t size, uint32_t from, uint32_t length, const char* code) {
    if (from >= size) return size;
    uint32_t end = from + length < size ? from + length : size;
    // A code may start at end - 1 and run on past it, within the buffer.
    uint32_t last = end + 3 < size ? end + 3 : size;
    const void* hit = memmem(buf + from, last - from, code, 4);
    return hit ? uint32_t(static_cast<const uint8_t*>(hit) - buf) : size;
}

}  // namespace flicka
