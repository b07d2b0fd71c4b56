// One file of the run made ready: parameters, the file of the pattern located and
// opened, its header checked and its palette copied.
#include <cstring>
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

namespace {

constexpr uint16_t kNormalFiles = 0;

void clear_find_buffer(doslib::Library& lib) { std::memset(lib.find_buffer, 0, sizeof lib.find_buffer); }

// Length of the directory part of `name`: up to and including its last separator.
size_t directory_length(const char* name) {
    size_t n = std::strlen(name);
    while (n > 0 && name[n - 1] != '\\' && name[n - 1] != '/' && name[n - 1] != ':') --n;
    return n;
}

}  // namespace

void open_next_file(Context& c) {
    doslib::Library& lib = c.lib;
    PlayerState& p = c.player;
    if (!p.several_files) {
        clear_find_buffer(lib);
        if (!doslib::find_first(lib, p.file_name.data(), kNormalFiles)) {
            lib.status = doslib::kFailure;
            return;
        }
        if (doslib::find_next(lib)) p.several_files = true;
        clear_find_buffer(lib);
        doslib::find_first(lib, p.file_name.data(), kNormalFiles);
    }
    size_t dir = directory_length(p.file_name.data());
    const char* found = doslib::found_name(lib);
    size_t room = doslib::kFoundNameSize;
    size_t length = strnlen(found, room);
    if (dir + length + 1 > p.file_name.size()) length = p.file_name.size() - 1 - dir;
    std::memcpy(p.file_name.data() + dir, found, length);
    p.file_name[dir + length] = '\0';
    p.file_handle = doslib::open_file(lib, p.file_name.data());
    if (lib.status != doslib::kAllWell) {
        p.file_handle = 0;  // an error code, not a handle to close later
        return;
    }
    // The sequencer keeps every read within the file.
    p.frame_cursor.file_size = doslib::seek_end(lib, p.file_handle);
    doslib::seek_file(lib, p.file_handle, 0);
}

void report_file_not_found(Context& c) {
    set_video_mode(c, 3);
    new_line(c);
    print_line(c, std::string("File not found: ") + c.player.file_name.data());
    new_line(c);
    c.lib.quit = 1;
}

}  // namespace flicka
