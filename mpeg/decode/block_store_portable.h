// Storing an inverse-transformed block as pixels, plain C++ bodies, for frame_store.cpp.
#pragma once
#include <cstdint>

namespace torvo {
namespace {

// dst = block + 128, clamped.
inline void store_block(const int16_t* __restrict block, uint8_t* __restrict dst, int stride) {
    for (int r = 0; r < 8; ++r, block += 8, dst += stride)
        for (int k = 0; k < 8; ++k) {
            int16_t v = block[k];
            v = v < -128 ? int16_t(-128) : v > 127 ? int16_t(127) : v;
            dst[k] = uint8_t(uint8_t(v) ^ 0x80);  // v + 128
        }
}

// dst = dst + block, clamped to 0..255.
inline void add_block(const int16_t* __restrict block, uint8_t* __restrict dst, int stride) {
    for (int r = 0; r < 8; ++r, block += 8, dst += stride)
        for (int k = 0; k < 8; ++k) {
            int v = dst[k] + block[k];
            dst[k] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        }
}

}  // namespace
}  // namespace torvo
