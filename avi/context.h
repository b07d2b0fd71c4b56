// One run of Flicka: the library's state and each subsystem's, owned by one object.
#pragma once
#include "avi/info/info_state.h"
#include "avi/player/audio.h"
#include "avi/player/display_state.h"
#include "avi/player/player_state.h"
#include "doslib/library.h"
#include "pc/machine.h"

namespace flicka {

struct Context {
    explicit Context(pc::Machine& m) : machine(m), lib(m) {}
    pc::Machine& machine;
    doslib::Library lib;      // status, quit, find_buffer, ... (DOS support library)
    PlayerState player;       // player_options, avi_info, frame_cursor, buffers, timing
    DisplayState display;     // display mode, window, palette, fades, overlay
    InfoState info;           // the -H and -C listings
    AudioTrack audio;         // the sound of the current file
};

}  // namespace flicka
