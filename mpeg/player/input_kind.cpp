/*
 * Tells from the first bytes whether the input is a Video CD track, a system stream or plain
 * video. For the first two it then starts the demultiplexer and the audio; plain video returns
 * before either.
 */
#include "mpeg/player/input_kind.h"
#include <algorithm>
#include <cstring>
#include <vector>
#include "mpeg/audio/audio.h"
#include "mpeg/stream/bitreader.h"
#include "mpeg/stream/demux.h"

namespace torvo {

namespace {

constexpr size_t kSearch = 64 * 1024;

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The data chunk's contents in a RIFF file; the usual offset when it is not found.
uint64_t riff_data_start(const uint8_t* p, size_t n) {
    // Each chunk is an 8-byte head and its contents, padded to an even length: a 16-byte chunk at
    // 12 puts the next at 36. The 64-bit position cannot wrap on a huge size.
    for (uint64_t at = 12; at + 8 <= n;) {
        if (std::memcmp(p + at, "data", 4) == 0) return at + 8;
        const uint64_t size = le32(p + at + 4);
        at += 8 + size + (size & 1);
    }
    return 44;
}

}  // namespace

InputStart input_kind(const uint8_t* p, size_t n) {
    if (n >= 12 && std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "CDXA", 4) == 0)
        return {InputKind::video_cd, riff_data_start(p, n)};
    n = std::min(n, kSearch);
    // Stops four short of the end because the byte after the start code is read too.
    for (size_t i = 0; i + 4 < n; ++i) {
        if (p[i] != 0 || p[i + 1] != 0 || p[i + 2] != 1) continue;
        if (p[i + 3] == 0xB3) break;
        // An MPEG-1 pack header begins with '0010', an MPEG-2 one with '01'.
        if (p[i + 3] == 0xBA && ((p[i + 4] & 0xF0) == 0x20 || (p[i + 4] & 0xC0) == 0x40))
            return {InputKind::system, 0};
    }
    return {};
}

void open_input_stream(Context& c) {
    std::vector<uint8_t> start(kSearch);
    // Cut to what was read, so a short file is not searched past its end.
    start.resize(read_input_start(c, start.data(), start.size()));
    const InputStart in = input_kind(start.data(), start.size());
    if (in.kind == InputKind::elementary) return;
    start_system_stream(c, in.kind == InputKind::video_cd, in.data_start);
    start_audio(c);
}

}  // namespace torvo
