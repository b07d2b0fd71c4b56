// One run of TORVO: every subsystem's state, owned by one object, so a test can run
// the program twice in one process. Each part keeps its state in a *_state.h of its folder.
// Names: the run is `Context& c`; a function that works on one part's state names it
// `a` (AdapterState), `d` (DecoderState), `o` (OutputState), `s` (Settings), `st`
// (StreamState) or `sys` (SystemState).
#pragma once
#include "mpeg/adapter/adapter_state.h"
#include "mpeg/audio/audio_state.h"
#include "mpeg/decode/decoder_state.h"
#include "mpeg/output/output_state.h"
#include "mpeg/player/player_state.h"
#include "mpeg/stream/stream_state.h"
#include "pc/machine.h"

namespace torvo {

struct Context {
    explicit Context(pc::Machine& m) : machine(m) {}
    pc::Machine& machine;
    Settings settings;        // command-line settings and run state (player)
    StreamState stream;       // bit reader and stream_params (stream)
    DecoderState decoder;     // frame stores, row buffers, VLC and IDCT tables (decode)
    OutputState output;       // palette, dithers, raw file writer (output)
    AdapterState adapter;     // display_mode, bank, line output (adapter)
    AudioState audio;         // the system stream's sound (audio)
};

}  // namespace torvo
