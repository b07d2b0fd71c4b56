// A block of PCM samples for the machine's sound output (a host facility): interleaved
// frames of `channels` samples, 8-bit unsigned or 16-bit signed little-endian.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pc {

struct SoundBlock {
    static constexpr uint32_t kMaxRate = 384000;  // blocks at a higher rate are not played
    uint32_t rate = 0;     // frames per second, 1 to kMaxRate
    uint8_t channels = 1;  // 1 or 2
    uint8_t bits = 8;      // 8 (unsigned) or 16 (signed)
    const uint8_t* data = nullptr;
    size_t bytes = 0;      // a part frame at the end is not played
};

}  // namespace pc
