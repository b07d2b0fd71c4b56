// The ordered dither's plain C++ body, for dither_ordered.cpp, which defines
// ordered_pixels: every pixel through the phase tables.
#pragma once
#include <cstdint>

namespace torvo {
namespace {

// The lines of one call.
struct OrderedLines {
    OrderedLines(const int8_t (&)[4][4], bool) {}
    // Row r of the picture, whose phase tables are t.
    void line(const uint8_t* t, int, const uint8_t* y, const uint8_t* cbp, const uint8_t* crp, uint8_t* out,
              int width) const {
        ordered_pixels(t, y, cbp, crp, out, 0, width);
    }
};

}  // namespace
}  // namespace torvo
