// What the input file holds, told from its first bytes (after the raw picture file test).
#pragma once
#include <cstddef>
#include <cstdint>
#include "mpeg/context.h"

namespace torvo {

enum class InputKind { elementary, system, video_cd };

struct InputStart {
    InputKind kind = InputKind::elementary;
    uint64_t data_start = 0;  // Video CD: file offset of the first sector
};

// From the first bytes of the file (up to 64 KB): a RIFF/CDXA Video CD track; a system
// stream when a pack start code comes before any sequence header; else a video
// elementary stream, read as it always was.
InputStart input_kind(const uint8_t* start, size_t n);

// Reads the start of input_file, and for a system stream or Video CD track sets the
// demultiplexer up as the bit reader's source.
void open_input_stream(Context& c);

}  // namespace torvo
