// TORVO's only contact with display hardware: mode set, centring, banks, line output.
#pragma once
#include <cstdint>
#include "mpeg/context.h"

namespace torvo {

// Switches into the mode of settings.adapter, fills display_mode and the window, and
// centres a picture of the given size (pixels) on the screen.
void set_graphics_mode(Context& c, int picture_width, int picture_height);
void set_vesa_mode(Context& c);

// One finished picture line (row 0 = top of the picture) at its centred place.
void screen_write(Context& c, const uint8_t* line, int row);
// count bytes to display memory at a linear offset (0 = top-left byte of the screen).
void window_copy(Context& c, uint32_t offset, const uint8_t* source, uint16_t count);
// Programs the chipset so that the window shows memory from bank x WinGranularity on.
void set_bank(Context& c, uint16_t bank);
void et4000_set_bank(Context& c, uint16_t bank);

// What TORVO knows of one adapter: its mode set and its bank sequence.
struct AdapterDriver {
    Adapter adapter;
    const char* label;         // as the usage text lists it
    uint16_t mode_ax, mode_bx; // INT 10h mode set (VESA: through the VESA BIOS instead)
    uint16_t granularity_kb;   // bank step, until a VESA BIOS reports its own
    void (*set_bank)(Context& c, uint16_t bank);
};
// The entry of an adapter; Adapter::none has a bank routine that does nothing.
const AdapterDriver& adapter_driver(Adapter adapter);

// Far-to-far copies: words (one leading byte when count is odd) or single bytes.
void copy_far_words(AdapterState& a, const uint8_t* source, uint8_t* destination, uint16_t count);
void copy_far_bytes(AdapterState& a, const uint8_t* source, uint8_t* destination, uint16_t count);

// INT 10h with AX, BX, CX, DX, DI loaded and ES at the block of bios_segment; returns AX.
uint16_t call_video_bios(Context& c, uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx, uint16_t di);
// The machine-memory block that BIOS calls read through ES (allocated at first use).
uint16_t bios_segment(Context& c);
constexpr uint16_t kBiosModeInfo = 0x0000;  // 256-byte 4F01h record
constexpr uint16_t kBiosDacTable = 0x0100;  // 768-byte DAC table

// Loads all 256 DAC registers from 768 bytes of 6-bit red, green, blue.
void load_dac(Context& c, const uint8_t* dac_table);

}  // namespace torvo
