/*
 * Fills the 256 RGB entries one by one from the index alone, as a gray ramp or by converting the
 * luma and chroma codes packed in its bits.
 */
#include "mpeg/output/palette.h"
#include "mpeg/output/methods.h"

namespace torvo {

std::array<uint8_t, 768> build_palette(bool gray, bool restricted_range) {
    // Chroma deviation from 128 by 2-bit code: the top bits of a signed 8-bit number.
    static constexpr int32_t kFull[4] = {32, 96, -96, -32};
    std::array<uint8_t, 768> p{};
    for (int i = 0; i < 256; ++i) {
        int r, g, b;
        if (gray) {
            r = g = b = i;
        } else {
            // The middle of a 16-wide luma step, so 8 to 248.
            int32_t y = 16 * (i >> 4) + 8;
            int32_t cb = kFull[(i >> 2) & 3];
            int32_t cr = kFull[i & 3];
            if (restricted_range) {
                cb /= 2;
                cr /= 2;
            }
            // Fixed point with 8 fraction bits, 128 added to round: entry 0 at full range has y 8
            // and cr 32, giving red 8 + (11616 >> 8) = 53.
            r = clip255(y + ((359 * cr + 128) >> 8));
            g = clip255(y - ((88 * cb + 183 * cr + 128) >> 8));
            b = clip255(y + ((454 * cb + 128) >> 8));
        }
        p[size_t(3 * i)] = uint8_t(r);
        p[size_t(3 * i + 1)] = uint8_t(g);
        p[size_t(3 * i + 2)] = uint8_t(b);
    }
    return p;
}

}  // namespace torvo
