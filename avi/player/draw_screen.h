// Writes a decoder's pixel runs into display memory at picture coordinates: screen rows
// counted up from the picture's bottom row, columns from its left edge. Every write is
// clipped to the picture's area and to video memory; in the 640x480 mode the 64 KB
// window is moved when a run reaches another window position.
#pragma once
#include <cstdint>
#include "avi/player/draw.h"

namespace flicka {

class PictureWriter {
public:
    PictureWriter(Screen screen, uint16_t width, uint16_t height);

    void copy(uint32_t row, uint32_t x, const uint8_t* source, uint32_t n);
    void fill(uint32_t row, uint32_t x, uint8_t value, uint32_t n);

    // Whether picture row r (0 at the bottom) is left out in the 320x200 mode. Video 1
    // frames drop with the phase shifted by one row.
    bool dropped(uint32_t r, bool video1) const;

private:
    void put(uint32_t row, uint32_t x, const uint8_t* source, uint8_t value, uint32_t n);

    Screen screen_;
    bool windowed_;
    uint32_t width_;
    uint32_t row_limit_;
    uint32_t memory_limit_;
};

}  // namespace flicka
