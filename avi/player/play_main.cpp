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
Next next_match(Context& c) {
    doslib::Library& lib = c.lib;
    PlayerState& p = c.player;
    for (;;) {
        lib.status = doslib::kAllWell;
        doslib::close_file(lib, p.file_handle);
        p.file_handle = 0;
        if (!doslib::find_next(lib)) return Next::kEnd;
        p.several_files = true;
        p.frame_cursor.located = false;
        prepare_file(c);
        if (lib.status == doslib::kAllWell) return Next::kLoop;
        lib.status = doslib::kAllWell;
        if (lib.quit) return Next::kEnd;
    }
}

void file_loop(Context& c, bool start_with_next) {
    doslib::Library& lib = c.lib;
    PlayerState& p = c.player;
    if (start_with_next && next_match(c) == Next::kEnd) return;
    for (;;) {
        if (lib.quit) return;
        lib.status = doslib::kAllWell;
        release_xms(c);
        start_file(c);
        if (lib.quit) return;
        if (lib.status == doslib::kAllWell) {
            doslib::poll_input(lib);
            if (lib.status != doslib::kAllWell) {
                lib.quit = 1;  // a stop by the user: the text mode comes back even with -G
                return;
            }
            if (!p.player_options.play_from_disk) load_frames_to_xms(c);
            play_file(c);
            if (lib.quit) return;
        }
        if (next_match(c) == Next::kEnd) return;
    }
}

// End of the run from its first step, or from step 5 with `release_only`.
int end_of_run(Context& c, bool release_only) {
    doslib::Library& lib = c.lib;
    if (!release_only) {
        bool restore = lib.quit || !c.player.player_options.stay_graphics;
        if (restore) {
            uint8_t mode = current_video_mode(c);
            if (mode != 2 && mode != 3) restore_text_mode(c);
        }
    }
    release_xms(c);
    doslib::restore_break_handler(lib);
    doslib::timer_normal_mode(lib);
    return lib.status == doslib::kAllWell ? 0 : 1;
}

}  // namespace

void restore_text_mode(Context& c) {
    pc::Machine& m = c.machine;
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
    std::memset(m.far_ptr(c.display.display_segment, 0), 0, 0x10000);
    set_video_mode(c, 3);
}

bool start_up(Context& c) {
    doslib::Library& lib = c.lib;
    PlayerState& p = c.player;
    lib.psp_segment = c.machine.dos().psp_segment();
    doslib::install_break_handler(lib);
    doslib::set_dta(lib);
    doslib::detect_vga(lib);
    if (!lib.vga_present) {
        set_video_mode(c, 3);
        new_line(c);
        print_line(c, "Flicka requires VGA video.");
        new_line(c);
        lib.quit = 1;
        return false;
    }
    uint16_t segment = doslib::memory_setup(lib, kKeepParagraphs, kBlockParagraphs);
    if (lib.status != doslib::kAllWell) {
        new_line(c);
        print_line(c, "Flicka requires 450Kb memory to run.");
        return false;
    }
    p.block_segment = segment;
    p.frame_buffer = c.machine.far_ptr(segment, 0);
    p.index_buffer = p.frame_buffer + kFrameBufferSize;
    p.palette_buffer = p.index_buffer + kIndexBufferSize;
    p.xms.xms_move = {lib.psp_segment, 0x0200};  // in the program's own block, past the command tail
    doslib::timer_rate_mode(lib);
    doslib::reset_mouse(lib);
    return true;
}

int end_of_run(Context& c) { return end_of_run(c, false); }

int play_main(Context& c) {
    doslib::Library& lib = c.lib;
    PlayerState& p = c.player;
    if (!start_up(c)) return end_of_run(c, true);
    prepare_file(c);
    if (p.player_options.info_shown) return end_of_run(c, false);
    if (lib.status != doslib::kAllWell && !p.several_files) return end_of_run(c, false);
    if (p.command_length == 0) {
        show_usage(c);
        return end_of_run(c, true);
    }
    if (lib.quit) return end_of_run(c, false);
    file_loop(c, lib.status != doslib::kAllWell);
    return end_of_run(c, false);
}

}  // namespace flicka
