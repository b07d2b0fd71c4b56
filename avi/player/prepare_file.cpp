// One file of the run made ready: parameters, the file located and opened, its header
// checked and its palette copied.
#include "avi/context.h"
#include "avi/player/audio.h"
#include "avi/player/player.h"
#include "doslib/library.h"

namespace flicka {

void prepare_file(Context& c) {
    doslib::Library& lib = c.lib;
    PlayerState& p = c.player;
    parse_parameters(c);
    if (lib.status != doslib::kAllWell || p.player_options.info_shown || p.command_length == 0) return;
    open_next_file(c);
    if (lib.status != doslib::kAllWell) {
        report_file_not_found(c);
        return;
    }
    doslib::seek_file(lib, p.file_handle, 0);
    doslib::read_file(lib, p.file_handle, p.frame_buffer, 65535);
    check_header(c);
    copy_palette(c);
    open_audio_track(c);
}

}  // namespace flicka
