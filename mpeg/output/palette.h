// The 256-colour palette of the dithers (luma level in bits 7-4, Cb code in bits 3-2,
// Cr code in bits 1-0) and the gray ramp of -d3.
#pragma once
#include <array>
#include <cstdint>

namespace torvo {

// Red, green, blue of every entry, 0-255.
std::array<uint8_t, 768> build_palette(bool gray, bool restricted_range);

}  // namespace torvo
