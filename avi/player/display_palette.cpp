// The palette: the DAC loaded from a file's RGBQUAD entries, the nearest gray, the
// background and border colours, and the fades.
#include <cstdlib>
#include "avi/context.h"
#include "avi/player/display.h"
#include "avi/player/draw.h"
#include "avi/player/player.h"

namespace flicka {

namespace {
// An index written to 3C8h selects a DAC entry; three writes to 3C9h then give its red, green and
// blue.
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
}  // namespace

// Sums the squared differences of the three components from the level and keeps the smallest sum.
// Quartered squares make it fit 16 bits: the largest is 3 * 16256 = 48768, below the starting
// 0xFFFF, so entry 0 is accepted first whatever it holds.
uint8_t nearest_colour(DisplayState& display, const uint8_t* palette, uint8_t level) {
    auto& squares = display.squares;
    // squares[5] is 6 once the table is built; squares[0] and squares[1] stay 0 even then and
    // could not serve as the test.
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
        // A component off by one also scores 0, as 1 / 4 rounds down, so this match need not be
        // the exact gray.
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

// All 256 triples are worked out before the first retrace wait, which leaves only port writes for
// the time right after it. At level 62 a component of 255 becomes 63 - 62 = 1, and one of 251 or
// less becomes 0.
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

uint8_t nearest_colour(Context& c, uint8_t level) {
    return nearest_colour(c.display, c.player.palette_buffer, level);
}

void set_background(Context& c) {
    DisplayState& d = c.display;
    uint8_t target = c.player.player_options.silver ? 0xA0 : 0x00;
    d.background_index = nearest_colour(c, target);
    uint8_t* entry = c.player.palette_buffer + 4 * d.background_index;
    // The entry found may only be close, so it is overwritten in palette_buffer; picture pixels
    // that use this index change with it.
    entry[0] = entry[1] = entry[2] = target;
    if (!fades_in(c.player.player_options)) load_dac_entry(c.machine, d.background_index, entry);
    fill_screen(d, c.machine, d.background_index);
}

void load_palette(Context& c) {
    set_background(c);
    c.display.border_index = nearest_colour(c, 0);
    pc::Regs r;
    r.ax = 0x1001;  // border (overscan) colour
    r.bh = c.display.border_index;
    c.machine.int10(r);
    load_dac(c.machine, c.player.palette_buffer);
}

void write_faded_palette(Context& c, uint8_t level) {
    write_faded_palette(c.machine, c.player.palette_buffer, c.player.palette_buffer + 1024, level);
}

void fade_in(Context& c) {
    PlayerState& p = c.player;
    DisplayState& d = c.display;
    d.saved_period = p.frame_period;
    p.frame_period = 125;  // the first drawing does not wait for a retrace
    d.fade_level = 64;
    for (int step = 0; step < 32; ++step) {
        p.time_base = doslib::read_timer(c.lib);
        // Runs 62, 60 and so on down to 0, so the last of the 32 steps loads the full palette.
        d.fade_level = uint8_t(d.fade_level >= 2 ? d.fade_level - 2 : 0);
        write_faded_palette(c, d.fade_level);
        if (step == 0) {
            p.skip_next_wait = true;
            // This changes the background entry after the first faded write; the next step's write
            // brings it to the DAC.
            set_background(c);
            draw_frame(c);
        }
        if (c.lib.quit) break;
    }
    p.frame_period = d.saved_period;
    wait_frame_time(c);
}

void fade_out(Context& c) {
    PlayerState& p = c.player;
    DisplayState& d = c.display;
    d.saved_period = p.frame_period;
    p.frame_period = 125;
    d.fade_level = 0;
    for (int step = 0; step < 32; ++step) {
        p.time_base = doslib::read_timer(c.lib);
        // Runs 2, 4 and so on up to 64; a 6-bit component is at most 63, so the last step is black
        // throughout.
        d.fade_level = uint8_t(d.fade_level + 2);
        write_faded_palette(c, d.fade_level);
        wait_frame_time(c);
        if (c.lib.quit) break;
    }
    p.frame_period = d.saved_period;
}

}  // namespace flicka
