/*
 * Applies the current file's palette to the screen and steps it up from darkness or down to it.
 * palette_buffer is the shared source: set_background alters one entry in it, so load_palette runs
 * that first and the DAC load at its end carries the change. Both fades borrow frame_period,
 * parking the caller's value in saved_period.
 */
#include "avi/context.h"
#include "avi/player/display.h"
#include "avi/player/draw.h"
#include "avi/player/player.h"

namespace flicka {

uint8_t nearest_colour(Context& ctx, uint8_t level) {
    return nearest_colour(ctx.display, ctx.player.palette_buffer, level);
}

void set_background(Context& ctx) {
    DisplayState& d = ctx.display;
    uint8_t target = ctx.player.player_options.silver ? 0xA0 : 0x00;
    d.background_index = nearest_colour(ctx, target);
    uint8_t* entry = ctx.player.palette_buffer + 4 * d.background_index;
    entry[0] = entry[1] = entry[2] = target;
    // With a fade-in the DAC is left alone here, because later fade steps load this entry at their
    // own brightness.
    if (!fades_in(ctx.player.player_options)) load_dac_entry(ctx.machine, d.background_index, entry);
    fill_screen(d, ctx.machine, d.background_index);
}

void load_palette(Context& ctx) {
    set_background(ctx);
    // Searched after the background entry was changed, so with a black background both indexes are
    // the same.
    ctx.display.border_index = nearest_colour(ctx, 0);
    pc::Regs r;
    r.ax = 0x1001;  // border (overscan) colour
    r.bh = ctx.display.border_index;
    ctx.machine.int10(r);
    load_dac(ctx.machine, ctx.player.palette_buffer);
}

void write_faded_palette(Context& ctx, uint8_t level) {
    // The first 1024 bytes hold 256 four-byte entries; the faded triples go right behind them.
    write_faded_palette(ctx.machine, ctx.player.palette_buffer, ctx.player.palette_buffer + 1024, level);
}

void fade_in(Context& ctx) {
    PlayerState& p = ctx.player;
    DisplayState& d = ctx.display;
    d.saved_period = p.frame_period;
    p.frame_period = 125;  // the first drawing does not wait for a retrace
    d.fade_level = 64;
    for (int step = 0; step < 32; ++step) {
        p.time_base = doslib::read_timer(ctx.lib);
        d.fade_level = uint8_t(d.fade_level >= 2 ? d.fade_level - 2 : 0);
        write_faded_palette(ctx, d.fade_level);
        if (step == 0) {
            p.skip_next_wait = true;
            set_background(ctx);
            draw_frame(ctx);
        }
        if (ctx.lib.quit) break;
    }
    p.frame_period = d.saved_period;
    wait_frame_time(ctx);
}

void fade_out(Context& ctx) {
    PlayerState& p = ctx.player;
    DisplayState& d = ctx.display;
    d.saved_period = p.frame_period;
    p.frame_period = 125;
    d.fade_level = 0;
    for (int step = 0; step < 32; ++step) {
        p.time_base = doslib::read_timer(ctx.lib);
        d.fade_level = uint8_t(d.fade_level + 2);
        write_faded_palette(ctx, d.fade_level);
        wait_frame_time(ctx);
        if (ctx.lib.quit) break;
    }
    // Reached after a break too, so the caller gets its frame_period back when quitting.
    p.frame_period = d.saved_period;
}

}  // namespace flicka
