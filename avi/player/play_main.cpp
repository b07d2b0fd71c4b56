// Flicka's main flow: start-up, the loop over the files of the pattern, and the end
// of the run with its exit code.
#include <cstring>
#include "avi/context.h"
#include "avi/player/player.h"
#include "doslib/library.h"

namespace flicka {

namespace {

enum class Next { kLoop, kEnd };

// Step 5 and 6 of the file loop: pass to the next match of the pattern.
Next next_match(Context& ctx) {
    doslib::Library& lib = ctx.lib;
    PlayerState& p = ctx.player;
    for (;;) {
        lib.status = doslib::kAllWell;
        doslib::close_file(lib, p.file_handle);
        p.file_handle = 0;
        if (!doslib::find_next(lib)) return Next::kEnd;
        p.several_files = true;
        p.frame_cursor.located = false;
        prepare_file(ctx);
        if (lib.status == doslib::kAllWell) return Next::kLoop;
        lib.status = doslib::kAllWell;
        if (lib.quit) return Next::kEnd;
    }
}

void file_loop(Context& ctx, bool start_with_next) {
    doslib::Library& lib = ctx.lib;
    PlayerState& p = ctx.player;
    if (start_with_next && next_match(ctx) == Next::kEnd) return;
    for (;;) {
        if (lib.quit) return;
        lib.status = doslib::kAllWell;
        release_xms(ctx);
        start_file(ctx);
        if (lib.quit) return;
        if (lib.status == doslib::kAllWell) {
            doslib::poll_input(lib);
            if (lib.status != doslib::kAllWell) {
                lib.quit = 1;  // a stop by the user: the text mode comes back even with -G
                return;
            }
            if (!p.player_options.play_from_disk) load_frames_to_xms(ctx);
            play_file(ctx);
            if (lib.quit) return;
        }
        if (next_match(ctx) == Next::kEnd) return;
    }
}

// End of the run from its first step, or from step 5 with `release_only`.
int end_of_run(Context& ctx, bool release_only) {
    doslib::Library& lib = ctx.lib;
    if (!release_only) {
        bool restore = lib.quit || !ctx.player.player_options.stay_graphics;
        if (restore) {
            uint8_t mode = current_video_mode(ctx);
            if (mode != 2 && mode != 3) restore_text_mode(ctx);
        }
    }
    release_xms(ctx);
    doslib::restore_break_handler(lib);
    doslib::timer_normal_mode(lib);
    return lib.status == doslib::kAllWell ? 0 : 1;
}

}  // namespace

void restore_text_mode(Context& ctx) {
    pc::Machine& m = ctx.machine;
    pc::Regs r;
    r.ah = 0x12;  // alternate select: display refresh off
    r.al = 0x01;
    r.bl = 0x36;
    m.int10(r);
    m.out8(0x3C8, 0);
    for (int i = 0; i < 256 * 3; ++i) m.out8(0x3C9, 0);
    for (uint8_t reg = 0; reg < 16; ++reg) {
        pc::Regs a;
        a.ax = 0x1000;  // set one attribute palette register
        a.bl = reg;
        a.bh = 0;
        m.int10(a);
    }
    std::memset(m.far_ptr(ctx.display.display_segment, 0), 0, 0x10000);
    set_video_mode(ctx, 3);
}

bool start_up(Context& ctx) {
    doslib::Library& lib = ctx.lib;
    PlayerState& p = ctx.player;
    lib.psp_segment = ctx.machine.dos().psp_segment();
    doslib::install_break_handler(lib);
    doslib::set_dta(lib);
    doslib::detect_vga(lib);
    if (!lib.vga_present) {
        set_video_mode(ctx, 3);
        new_line(ctx);
        print_line(ctx, "Flicka requires VGA video.");
        new_line(ctx);
        lib.quit = 1;
        return false;
    }
    uint16_t segment = doslib::memory_setup(lib, kKeepParagraphs, kBlockParagraphs);
    if (lib.status != doslib::kAllWell) {
        new_line(ctx);
        print_line(ctx, "Flicka requires 450Kb memory to run.");
        return false;
    }
    p.block_segment = segment;
    p.frame_buffer = ctx.machine.far_ptr(segment, 0);
    p.index_buffer = p.frame_buffer + kFrameBufferSize;
    p.palette_buffer = p.index_buffer + kIndexBufferSize;
    p.xms.xms_move = {lib.psp_segment, 0x0200};  // in the program's own block, past the command tail
    doslib::timer_rate_mode(lib);
    doslib::reset_mouse(lib);
    return true;
}

int end_of_run(Context& ctx) { return end_of_run(ctx, false); }

int play_main(Context& ctx) {
    doslib::Library& lib = ctx.lib;
    PlayerState& p = ctx.player;
    if (!start_up(ctx)) return end_of_run(ctx, true);
    prepare_file(ctx);
    if (p.player_options.info_shown) return end_of_run(ctx, false);
    if (lib.status != doslib::kAllWell && !p.several_files) return end_of_run(ctx, false);
    if (p.command_length == 0) {
        show_usage(ctx);
        return end_of_run(ctx, true);
    }
    if (lib.quit) return end_of_run(ctx, false);
    file_loop(ctx, lib.status != doslib::kAllWell);
    return end_of_run(ctx, false);
}

}  // namespace flicka
