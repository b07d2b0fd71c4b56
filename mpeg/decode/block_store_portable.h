// Storing an inverse-transformed block as pixels, plain C++ bodies, for frame_store.cpp
// and idct.cpp.
#pragma once
#include <cstdint>
#include "mpeg/decode/reconstruct.h"

namespace torvo {
namespace {

// dst = x + 128, clamped.
inline void store_rows(const block_rows& x, uint8_t* dst, int stride) {
    for (int r = 0; r < 8; ++r, dst += stride)
        for (int k = 0; k < 8; ++k) {
            int16_t v = x.r[r][k];
            v = v < -128 ? int16_t(-128) : v > 127 ? int16_t(127) : v;
            dst[k] = uint8_t(uint8_t(v) ^ 0x80);  // v + 128
        }
}

// dst = dst + x, clamped to 0..255.
inline void add_rows(const block_rows& x, uint8_t* dst, int stride) {
    for (int r = 0; r < 8; ++r, dst += stride)
        for (int k = 0; k < 8; ++k) {
            int v = dst[k] + x.r[r][k];
            dst[k] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        }
}

// dst = dst + v for every pixel, clamped to 0..255.
inline void add_constant(int v, uint8_t* dst, int stride) {
    for (int r = 0; r < 8; ++r, dst += stride)
        for (int k = 0; k < 8; ++k) {
            int p = dst[k] + v;
            dst[k] = uint8_t(p < 0 ? 0 : p > 255 ? 255 : p);
        }
}

}  // namespace
}  // namespace torvo
