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
void set_display_mode(Context& ctx);

// Moves VESA window A to display.current_bank (64 KB units); falls back to the
// interrupt for the rest of the run when the far window function does not answer.
void set_window(DisplayState& display, pc::Machine& machine);

// Background, border and the full DAC for the current file (no fade).
void load_palette(Context& ctx);
// Background colour (black or silver) made exact in the palette, then the screen fill.
void set_background(Context& ctx);

// Index of the palette entry nearest to the gray (level, level, level); ties go to
// the lower index. `palette` holds 256 RGBQUAD entries.
uint8_t nearest_colour(DisplayState& display, const uint8_t* palette, uint8_t level);
uint8_t nearest_colour(Context& ctx, uint8_t level);

// Loads the DAC with every 6-bit component lowered by `level` (not below 0), in two
// halves each after the start of a vertical retrace.
void write_faded_palette(Context& ctx, uint8_t level);
void fade_in(Context& ctx);   // 32 DAC steps from dark, drawing the first frame
void fade_out(Context& ctx);  // 32 DAC steps to black

// Waits for the start of the next vertical retrace.
void wait_retrace(pc::Machine& machine);

// Single-step overlay: the top-left corner under the first frame, and the number.
void save_corner(Context& ctx);
void restore_corner(Context& ctx);
void show_frame_number(Context& ctx, uint16_t n);

// DAC entry `index` from an RGBQUAD palette entry (8-bit components shifted to 6 bits).
void load_dac_entry(pc::Machine& machine, uint8_t index, const uint8_t* rgbquad);

}  // namespace flicka
