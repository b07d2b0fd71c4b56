// Flicka's display state: the mode and geometry set per file, the VESA window,
// the background, border and text colours, the fade level and the overlay corner.
#pragma once
#include <array>
#include <cstdint>
#include "pc/regs.h"

namespace flicka {

struct DisplayState {
    uint16_t mode_number = 0x13;        // 13h (320x200x256) or 101h (VESA 640x480x256)
    uint16_t display_segment = 0xA000;  // A000h, or a DESQview shadow buffer
    uint16_t screen_pitch = 320;        // bytes per screen line
    uint32_t picture_origin = 0;        // linear offset of the picture's bottom-left pixel
    uint16_t origin_bank = 0;           // 640x480: the 64 KB window position holding it
    uint8_t drop_phase = 0;             // 320x200: (height - 2) mod 6
    uint16_t shown_height = 0;          // 320x200: screen rows left after row dropping
    uint16_t current_bank = 0;          // 640x480: window position in force, in 64 KB units
    pc::FarPtr window_function;         // VESA WinFuncPtr
    bool window_by_bios = false;        // the far window function failed once: use INT 10h
    uint16_t window_units = 1;          // window steps per 64 KB (64 / WinGranularity)
    uint8_t background_index = 0;
    uint8_t border_index = 0;
    uint8_t text_index = 0;
    uint8_t fade_level = 0;
    uint16_t saved_period = 0;
    std::array<uint8_t, 320> corner_save{};  // 8 rows of 40 bytes, top-left corner
    std::array<uint16_t, 256> squares{};     // i * i / 4, built at the first colour search
};

}  // namespace flicka
