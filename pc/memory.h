// Conventional memory (the first megabyte below A000h): the BIOS data area at 0040h,
// program prefixes and DOS memory blocks.
#pragma once
#include <cstdint>
#include "pc/zeroed_bytes.h"

namespace pc {

class Memory {
public:
    static constexpr uint32_t kSize = 0xA0000 + 0x10000;  // plus slack for a 64 KB far pointer
    Memory() : bytes_(kSize) {}
    uint8_t* at(uint16_t seg, uint16_t off) { return bytes_.data() + ((uint32_t(seg) << 4) + off) % 0xA0000; }
private:
    zeroed_bytes bytes_;
};

}  // namespace pc
