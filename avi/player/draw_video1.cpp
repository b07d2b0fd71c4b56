#include <algorithm>
#include "avi/player/draw.h"
#include "avi/player/draw_screen.h"

namespace flicka {

namespace {

// Fills a 4x4 block from two flag bytes: `low` for rows 0-1 (bottom), `high` for rows
// 2-3; in each byte bits 0-3 are the lower row, bit 0 the leftmost pixel. colours(row,
// column, bit) picks the pixel's colour.
template <class Pick>
void fill_flagged(uint8_t block[4][4], uint8_t low, uint8_t high, Pick colours) {
    for (int i = 0; i < 4; ++i) {
        uint8_t flags = i < 2 ? low : high;
        uint8_t bits = (i & 1) ? flags >> 4 : flags & 0x0F;
        for (int j = 0; j < 4; ++j) block[i][j] = colours(i, j, (bits >> j) & 1);
    }
}

}  // namespace

// Blocks of 4x4 pixels, left to right, block rows from the bottom up; skipped blocks
// keep the previous frame. The frame ends after the last block row or where the frame
// data end (a code word or its colours cut off by the end are not drawn).
void draw_video1(Screen screen, const FrameData& frame, const PictureSize& picture) {
    PictureWriter writer(screen, picture.width, picture.height);
    const uint8_t* data = frame.bytes;
    uint32_t end = std::min(frame.size, frame.capacity);
    uint32_t pos = 0;
    int32_t rows_left = picture.height;
    uint32_t column = 0;
    uint32_t block_row = 0;
    uint32_t screen_row = 0;  // screen row of the current block row's bottom

    auto advance = [&](uint32_t blocks) {
        while (blocks-- > 0 && rows_left > 0) {
            column += 4;
            if (column < picture.width) continue;
            column = 0;
            for (uint32_t i = 0; i < 4; ++i)
                if (!writer.dropped(block_row * 4 + i, true)) ++screen_row;
            ++block_row;
            rows_left -= 4;
        }
    };

    while (rows_left > 0 && end - pos >= 2) {
        uint8_t a = data[pos], b = data[pos + 1];
        pos += 2;
        uint8_t block[4][4];
        if (b >= 0x84 && b <= 0x87) {
            uint32_t n = (b - 0x84) * 256u + a;
            advance(n == 0 ? 0x10000 : n);
            continue;
        }
        if (b >= 0x90) {
            if (end - pos < 8) return;
            const uint8_t* c = data + pos;
            pos += 8;
            fill_flagged(block, a, b, [c](int i, int j, int bit) {
                int pair = (i < 2 ? 0 : 4) + (j < 2 ? 0 : 2);
                return bit ? c[pair] : c[pair + 1];
            });
        } else if (b <= 0x7F) {
            if (end - pos < 2) return;
            uint8_t c0 = data[pos], c1 = data[pos + 1];
            pos += 2;
            fill_flagged(block, a, b, [c0, c1](int, int, int bit) { return bit ? c0 : c1; });
        } else {
            for (auto& row : block) std::fill(row, row + 4, a);
        }
        uint32_t shown = 0;
        for (uint32_t i = 0; i < 4; ++i) {
            if (writer.dropped(block_row * 4 + i, true)) continue;
            writer.copy(screen_row + shown, column, block[i], 4);
            ++shown;
        }
        advance(1);
    }
}

}  // namespace flicka
