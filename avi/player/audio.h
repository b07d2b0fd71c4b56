// Flicka's sound: the file's first audio stream, when it is PCM (8 or 16 bits, mono or
// stereo, any rate), read whole when the file is prepared and played through the
// machine's sound output in step with the pictures: each frame shown queues the sound
// of the frame after it, so that the sound runs on between frames without a gap.
#pragma once
#include <cstdint>
#include <vector>

namespace flicka {

struct Context;

struct AudioTrack {
    bool playable = false;      // this file's sound is played
    uint32_t rate = 0;          // sample frames per second
    uint8_t channels = 0;
    uint8_t bits = 0;
    uint32_t frame_bytes = 0;   // bytes of one sample frame
    uint32_t video_rate = 0;    // the pictures' nominal rate: video_rate / video_scale a second
    uint32_t video_scale = 0;
    std::vector<uint8_t> samples;  // the whole track
    bool sounding = false;      // sound is queued up to the end of the next frame
};

// Finds the track of the file just checked (its header in frame_buffer) and reads it;
// names an audio format it cannot play on standard error, once per file.
void open_audio_track(Context& c);
// A frame was drawn (frame_number not yet counted): starts or continues the sound.
void audio_frame_shown(Context& c);
// Pause, single step, a stop by the user: the sound stops at once.
void audio_stop(Context& c);
// The end of a file's passes: the sound of the last frame plays to its end.
void audio_finish(Context& c);

}  // namespace flicka
