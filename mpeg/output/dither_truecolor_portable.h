// The true-colour output's plain C++ body, for dither_truecolor.cpp, which defines
// truecolor_pixels.
#pragma once
#include <cstdint>

namespace torvo {
namespace {

// One line, pixel by pixel.
inline void truecolor_line(const uint8_t* y, const uint8_t* cbp, const uint8_t* crp, uint8_t* out, int width) {
    truecolor_pixels(y, cbp, crp, out, 0, width);
}

}  // namespace
}  // namespace torvo
