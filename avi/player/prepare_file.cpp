// One file of the run made ready: parameters, the file located and opened, its header
// checked and its palette copied.
#include "avi/context.h"
#include "avi/player/audio.h"
#include "avi/player/player.h"
#include "doslib/library.h"

namespace flicka {

void prepare_file(Context& ctx) {
    doslib::Library& lib = ctx.lib;
    PlayerState& p = ctx.player;
    parse_parameters(ctx);
    if (lib.status != doslib::kAllWell || p.player_options.info_shown || p.command_length == 0) return;
    open_next_file(ctx);
    if (lib.status != doslib::kAllWell) {
        report_file_not_found(ctx);
        return;
    }
    doslib::seek_file(lib, p.file_handle, 0);
    doslib::read_file(lib, p.file_handle, p.frame_buffer, 65535);
    check_header(ctx);
    copy_palette(ctx);
    open_audio_track(ctx);
}

}  // namespace flicka
