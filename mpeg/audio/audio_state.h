// The state of TORVO's sound: the first MPEG audio stream of a system stream, read by
// a demultiplexer of its own ahead of the pictures, decoded by libmpg123 and laid on
// machine time by its time stamps against the pictures'.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace torvo {

struct Context;
struct AudioDecoder;  // libmpg123's handle, in audio.cpp
struct AudioParts {   // what only audio.cpp knows in full
    void operator()(AudioDecoder* d) const;
    void operator()(Context* reader) const;
};

struct AudioState {
    bool on = false;                 // the sound of this run is played
    std::unique_ptr<Context, AudioParts> reader;  // the file again, read for its audio packets
    uint64_t read_bytes = 0;         // of the reader's video stream, passed over
    int stream_id = -1;              // the audio stream played, once met
    std::unique_ptr<AudioDecoder, AudioParts> decoder;
    uint64_t fed = 0;                // payload bytes given to the decoder since it opened

    // Time stamps waiting for their frame: the decoder's input offset of the packet's
    // payload and its PTS (90 kHz).
    struct Stamp {
        uint64_t fed, pts;
    };
    std::vector<Stamp> stamps;

    // The sound's time line: sample `samples` after a frame stamped `base_pts`.
    bool based = false;
    uint64_t base_pts = 0;
    uint64_t samples = 0;
    uint32_t rate = 0;
    int channels = 0;
    uint64_t queued_to_us = 0;       // machine time where the sound queued so far ends

    // The pictures' time line: the first picture, PTS first_pts, showed at machine
    // time first_us.
    bool pictures_started = false;
    bool first_pts_known = false;
    uint64_t first_pts = 0;
    uint64_t first_us = 0;
};

}  // namespace torvo
