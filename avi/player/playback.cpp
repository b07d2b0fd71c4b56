// Playback of one file: its start on the screen, the timed passes, the wait between
// frames on the timer chip, and the keyboard and mouse controls with single-stepping.
#include "avi/context.h"
#include "avi/player/audio.h"
#include "avi/player/display.h"
#include "avi/player/draw.h"
#include "avi/player/player.h"
#include "doslib/library.h"

namespace flicka {

namespace {
constexpr uint16_t kPollingPeriod = 1000;  // from this period on, keys act during the wait
}  // namespace

void start_file(Context& ctx) {
    doslib::Library& lib = ctx.lib;
    PlayerState& p = ctx.player;
    if (!lib.quit) {
        set_display_mode(ctx);
        if (lib.status == doslib::kAllWell && next_frame(ctx)) {
            p.frame_number = 0;
            read_frame(ctx);
            if (fades_in(p.player_options)) {
                fade_in(ctx);
            } else {
                p.time_base = doslib::read_timer(lib);
                load_palette(ctx);
                draw_frame(ctx);
            }
            // From XMS the pass shows the first frame again after the loading: the sound
            // starts with it there.
            if (p.player_options.play_from_disk) audio_frame_shown(ctx);
        }
    }
    save_corner(ctx);
    if (!p.paused) poll_controls(ctx);
    ++p.frame_number;
}

void play_file(Context& ctx) {
    doslib::Library& lib = ctx.lib;
    PlayerState& p = ctx.player;
    poll_controls(ctx);
    if (lib.status == doslib::kAllWell) {
        if (!p.player_options.play_from_disk) p.skip_next_wait = true;
        while (!lib.quit && next_frame(ctx)) {
            read_frame(ctx);
            wait_frame_time(ctx);
            draw_frame(ctx);
            audio_frame_shown(ctx);
            ++p.frame_number;
            if (lib.status != doslib::kAllWell) break;
            poll_controls(ctx);
            if (lib.status != doslib::kAllWell) break;
        }
    }
    wait_frame_time(ctx);
    if (!lib.quit && fades_out(p.player_options)) fade_out(ctx);
    audio_finish(ctx);
}

void wait_frame_time(Context& ctx) {
    doslib::Library& lib = ctx.lib;
    PlayerState& p = ctx.player;
    bool due = false;
    uint16_t now = 0;
    while (!p.paused && !p.skip_next_wait) {
        if (p.frame_period >= kPollingPeriod) poll_controls(ctx);
        if (lib.status != doslib::kAllWell) return;
        now = doslib::read_timer(lib);
        if (uint16_t(now - p.time_base) >= p.frame_period) {
            due = true;
            break;
        }
    }
    p.skip_next_wait = false;
    // The stamp that ended the wait is the new base: a second reading would only add
    // the time it takes (on the host, a timer reading may give the CPU back).
    p.time_base = due ? now : doslib::read_timer(lib);
}

void poll_controls(Context& ctx) {
    doslib::Library& lib = ctx.lib;
    if (ctx.player.paused) {
        single_step(ctx);
        return;
    }
    doslib::poll_input(lib);
    if (lib.right_click || lib.last_key == ' ') single_step(ctx);
}

void single_step(Context& ctx) {
    doslib::Library& lib = ctx.lib;
    PlayerState& p = ctx.player;
    p.paused = true;
    audio_stop(ctx);
    if (p.frame_number == 0) return;
    show_frame_number(ctx, p.frame_number);
    for (;;) {
        lib.last_key = 0;
        doslib::poll_input(lib);
        if (lib.last_key == pc::kCharEsc || lib.break_seen) return;
        if (lib.last_key == ' ' || lib.right_click) return;
        if (lib.left_click || lib.last_key == 'S' || lib.last_key == 's') {
            restore_corner(ctx);
            lib.status = doslib::kAllWell;
            lib.quit = 0;
            p.paused = false;
            return;
        }
    }
}

}  // namespace flicka
