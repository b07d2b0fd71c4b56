// TORVO's sound: the first MPEG audio stream (C0h-DFh) of a system stream, Layers I to
// III as libmpg123 decodes them, played through the machine's sound output when the
// pictures are shown on screen. Each sample plays at the machine time its PTS gives
// against the PTS and showing time of the first picture, so that sound and pictures
// keep together. Damaged or undecodable audio is passed over in silence.
#pragma once
#include <cstdint>
#include "mpeg/context.h"

namespace torvo {

// A system stream was opened: its audio is taken from the demultiplexer when the
// pictures go to the screen.
void start_audio(Context& c);
// A picture started on screen at machine time shown_us.
void audio_picture_shown(Context& c, uint64_t shown_us);
// The pictures ended: by a key (the sound stops), or at the stream's end (the sound
// plays out, unless a key comes first).
void end_audio(Context& c, bool by_key);

}  // namespace torvo
