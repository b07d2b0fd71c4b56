/*
 * Turns picture coordinates into display memory addresses and writes pixel runs there. Both copy
 * and fill go through put, which clips the run, then writes it in pieces that each stay inside one
 * 64 KB segment. The window position last set is kept in DisplayState, so it is moved only when a
 * piece needs another one.
 */
#include "avi/player/draw_screen.h"
#include <algorithm>
#include <cstring>
#include "avi/player/display.h"

namespace flicka {

namespace {
constexpr uint32_t kSegmentBytes = 0x10000;
constexpr uint32_t kVideoMemoryBytes = 0x100000;
}  // namespace

PictureWriter::PictureWriter(Screen screen, uint16_t width, uint16_t height)
    : screen_(screen),
      windowed_(screen.display.mode_number == 0x101),
      width_(width),
      memory_limit_(windowed_ ? kVideoMemoryBytes : kSegmentBytes) {
    uint32_t pitch = std::max<uint32_t>(screen.display.screen_pitch, 1);
    // Counts the rows from the origin row up to the top of memory: origin 63680 with pitch 320
    // gives 199 + 1 = 200.
    row_limit_ = std::min<uint32_t>(height, screen.display.picture_origin / pitch + 1);
}

bool PictureWriter::dropped(uint32_t r, bool video1) const {
    if (windowed_) return false;
    uint32_t phase = screen_.display.drop_phase;
    if (video1) return (phase + r + 1) % 6 == 0;
    // At phase 0 this drops rows 6, 12, 18; the Video 1 rule above drops 5, 11, 17.
    return r > 0 && (phase + r) % 6 == 0;
}

void PictureWriter::copy(uint32_t row, uint32_t x, const uint8_t* source, uint32_t n) {
    put(row, x, source, 0, n);
}

void PictureWriter::fill(uint32_t row, uint32_t x, uint8_t value, uint32_t n) {
    put(row, x, nullptr, value, n);
}

void PictureWriter::put(uint32_t row, uint32_t x, const uint8_t* source, uint8_t value, uint32_t n) {
    if (row >= row_limit_ || x >= width_) return;
    n = std::min(n, width_ - x);
    DisplayState& d = screen_.display;
    int64_t linear = int64_t(d.picture_origin) - int64_t(row) * d.screen_pitch + x;
    if (linear < 0 || linear >= memory_limit_) return;
    n = std::min<uint32_t>(n, memory_limit_ - uint32_t(linear));
    uint32_t at = uint32_t(linear);
    while (n > 0) {
        uint16_t offset = uint16_t(at & 0xFFFF);
        // A run of 40 bytes at 0x1FFF0 is split into 16 bytes, then 24 at offset 0 of bank 2.
        uint32_t piece = std::min(n, kSegmentBytes - offset);
        if (windowed_ && d.current_bank != (at >> 16)) {
            d.current_bank = uint16_t(at >> 16);
            set_window(d, screen_.machine);
        }
        uint8_t* target = screen_.machine.far_ptr(d.display_segment, offset);
        if (source) {
            std::memcpy(target, source, piece);
            source += piece;
        } else {
            std::memset(target, value, piece);
        }
        at += piece;
        n -= piece;
    }
}

}  // namespace flicka
