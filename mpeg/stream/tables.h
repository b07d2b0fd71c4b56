// Fixed tables of the MPEG-1 video syntax.
#pragma once
#include <cstdint>

namespace torvo {

extern const char* const aspect_ratio_names[16];
extern const char* const picture_rate_names[16];
extern const int16_t default_intra_matrix[64];  // natural (row-major) order
extern const uint8_t zigzag[64];                // transmission index -> natural position

}  // namespace torvo
