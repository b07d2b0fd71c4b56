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

void start_file(Context& c) {
    doslib::Library& lib = c.lib;
    PlayerState& p = c.player;
    if (!lib.quit) {
        set_display_mode(c);
        if (lib.status == doslib::kAllWell && next_frame(c)) {
            p.frame_number = 0;
            read_frame(c);
            if (fades_in(p.player_options)) {
                fade_in(c);
            } else {
                p.time_base = doslib::read_timer(lib);
                load_palette(c);
                draw_frame(c);
            }
            // From XMS the pass shows the first frame again after the loading: the sound
            // starts with it there.
            if (p.player_options.play_from_disk) audio_frame_shown(c);
        }
    }
    save_corner(c);
    if (!p.paused) poll_controls(c);
    ++p.frame_number;
}

void play_file(Context& c) {
    doslib::Library& lib = c.lib;
    PlayerState& p = c.player;
    poll_controls(c);
    if (lib.status == doslib::kAllWell) {
        if (!p.player_options.play_from_disk) p.skip_next_wait = true;
        while (!lib.quit && next_frame(c)) {
            read_frame(c);
            wait_frame_time(c);
            draw_frame(c);
            audio_frame_shown(c);
            ++p.frame_number;
            if (lib.status != doslib::kAllWell) break;
            poll_controls(c);
            if (lib.status != doslib::kAllWell) break;
        }
    }
    wait_frame_time(c);
    if (!lib.quit && fades_out(p.player_options)) fade_out(c);
    audio_finish(c);
}

void wait_frame_time(Context& c) {
    doslib::Library& lib = c.lib;
    PlayerState& p = c.player;
    bool due = false;
    uint16_t now = 0;
    while (!p.paused && !p.skip_next_wait) {
        if (p.frame_period >= kPollingPeriod) poll_controls(c);
        if (lib.status != doslib::kAllWell) return;
        now = doslib::read_timer(lib);
        const uint16_t waited = uint16_t(now - p.time_base);
        if (waited >= p.frame_period) {
            due = true;
            break;
        }
        doslib::expect_timer(lib, uint16_t(p.frame_period - waited));
    }
    p.skip_next_wait = false;
    // The stamp that ended the wait is the new base: a second reading would only add
    // the time it takes (on the host, a timer reading may give the CPU back).
    p.time_base = due ? now : doslib::read_timer(lib);
}

void poll_controls(Context& c) {
    doslib::Library& lib = c.lib;
    if (c.player.paused) {
        single_step(c);
        return;
    }
    doslib::poll_input(lib);
    if (lib.right_click || lib.last_key == ' ') single_step(c);
}

void single_step(Context& c) {
    doslib::Library& lib = c.lib;
    PlayerState& p = c.player;
    p.paused = true;
    audio_stop(c);
    if (p.frame_number == 0) return;
    show_frame_number(c, p.frame_number);
    for (;;) {
        lib.last_key = 0;
        doslib::poll_input(lib);
        if (lib.last_key == pc::kCharEsc || lib.break_seen) return;
        if (lib.last_key == ' ' || lib.right_click) return;
        if (lib.left_click || lib.last_key == 'S' || lib.last_key == 's') {
            restore_corner(c);
            lib.status = doslib::kAllWell;
            lib.quit = 0;
            p.paused = false;
            return;
        }
    }
}

}  // namespace flicka
