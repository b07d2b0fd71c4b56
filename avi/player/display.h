// Everything Flicka does to the graphics hardware apart from decoding pixels: the
// display mode and centring, the VESA window, background and border, the palette,
// the fades, the retrace wait and the frame-number overlay of single-step mode.
#pragma once
#include <cstdint>
#include "avi/player/display_state.h"
#include "pc/machine.h"

namespace flicka {

struct Context;

// Chooses 13h or 101h from screen_mode and sets it, then computes the geometry for
// the current file's picture. When the VESA mode cannot be used: the message (unless
// several files), screen_mode 1, status 1.
void set_display_mode(Context& c);

// Moves VESA window A to display.current_bank (64 KB units); falls back to the
// interrupt for the rest of the run when the far window function does not answer.
void set_window(DisplayState& display, pc::Machine& machine);

// Background, border and the full DAC for the current file (no fade).
void load_palette(Context& c);
// Background colour (black or silver) made exact in the palette, then the screen fill.
void set_background(Context& c);

// Index of the palette entry nearest to the gray (level, level, level); ties go to
// the lower index. `palette` holds 256 RGBQUAD entries.
uint8_t nearest_colour(DisplayState& display, const uint8_t* palette, uint8_t level);
uint8_t nearest_colour(Context& c, uint8_t level);

// Loads the DAC with every 6-bit component lowered by `level` (not below 0), in two
// halves each after the start of a vertical retrace.
void write_faded_palette(Context& c, uint8_t level);
void fade_in(Context& c);   // 32 DAC steps from dark, drawing the first frame
void fade_out(Context& c);  // 32 DAC steps to black

// Waits for the start of the next vertical retrace.
void wait_retrace(pc::Machine& machine);

// Single-step overlay: the top-left corner under the first frame, and the number.
void save_corner(Context& c);
void restore_corner(Context& c);
void show_frame_number(Context& c, uint16_t n);

// 256 bytes of machine memory behind the faded palette in palette_buffer, for the
// buffers that BIOS calls read or write.
pc::FarPtr display_scratch(Context& c);

// The same steps on explicit inputs.
// Mode 13h or 101h, set only when not already in force.
void set_graphics_mode(pc::Machine& machine, uint16_t mode_number);
// 320x200: pitch, drop phase, shown height and the centred origin.
void set_vga_geometry(DisplayState& display, uint16_t width, uint16_t height);
// 640x480: mode information read into the 256 bytes at `info` (machine memory), the
// window function, the centred origin and the window moved to it. False when the mode
// information cannot be read or its window is not 64 KB.
bool set_vesa_geometry(DisplayState& display, pc::Machine& machine, pc::FarPtr info,
                       uint16_t width, uint16_t height);
// The whole screen (65,536 bytes at 320x200, window positions 0 to 4 at 640x480).
void fill_screen(DisplayState& display, pc::Machine& machine, uint8_t index);
// DAC entry `index` from an RGBQUAD palette entry (8-bit components shifted to 6 bits).
void load_dac_entry(pc::Machine& machine, uint8_t index, const uint8_t* rgbquad);
void load_dac(pc::Machine& machine, const uint8_t* palette);
// `faded` receives 256 red, green, blue triples of 6-bit values.
void write_faded_palette(pc::Machine& machine, const uint8_t* palette, uint8_t* faded, uint8_t level);
// The 8 rows of 40 bytes at the top-left corner, to or from display.corner_save.
void save_corner(DisplayState& display, pc::Machine& machine);
void restore_corner(DisplayState& display, pc::Machine& machine);

}  // namespace flicka
