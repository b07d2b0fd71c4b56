#include <cstdlib>
#include "avi/player/display.h"

namespace flicka {

namespace {
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
}  // namespace

uint8_t nearest_colour(DisplayState& display, const uint8_t* palette, uint8_t level) {
    auto& squares = display.squares;
    if (squares[5] == 0)
        for (int i = 0; i < 256; ++i) squares[i] = uint16_t(i * i / 4);
    uint16_t best = 0xFFFF;
    uint8_t best_index = 0;
    for (int i = 0; i < 256; ++i) {
        const uint8_t* entry = palette + 4 * i;  // blue, green, red, reserved
        uint16_t distance = 0;
        bool abandoned = false;
        for (int c = 0; c < 3 && !abandoned; ++c) {
            distance = uint16_t(distance + squares[std::abs(int(entry[c]) - int(level))]);
            abandoned = distance >= best;
        }
        if (abandoned) continue;
        best = distance;
        best_index = uint8_t(i);
        if (distance == 0) break;
    }
    return best_index;
}

void load_dac_entry(pc::Machine& machine, uint8_t index, const uint8_t* rgbquad) {
    machine.out8(kDacWriteIndex, index);
    machine.out8(kDacData, rgbquad[2] >> 2);
    machine.out8(kDacData, rgbquad[1] >> 2);
    machine.out8(kDacData, rgbquad[0] >> 2);
}

void load_dac(pc::Machine& machine, const uint8_t* palette) {
    for (int i = 0; i < 256; ++i) load_dac_entry(machine, uint8_t(i), palette + 4 * i);
}

void write_faded_palette(pc::Machine& machine, const uint8_t* palette, uint8_t* faded, uint8_t level) {
    for (int i = 0; i < 256; ++i) {
        const uint8_t* entry = palette + 4 * i;
        for (int c = 0; c < 3; ++c) {
            int v = (entry[2 - c] >> 2) - level;
            faded[3 * i + c] = uint8_t(v < 0 ? 0 : v);
        }
    }
    for (int half = 0; half < 2; ++half) {
        wait_retrace(machine);
        for (int i = half * 128; i < half * 128 + 128; ++i) {
            machine.out8(kDacWriteIndex, uint8_t(i));
            for (int c = 0; c < 3; ++c) machine.out8(kDacData, faded[3 * i + c]);
        }
    }
}

}  // namespace flicka
