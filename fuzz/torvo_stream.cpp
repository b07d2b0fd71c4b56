// TORVO decoding a stream to a raw file. The first byte picks the run: bits 0-2 the output
// method (mod 5, so every dither and true colour), bit 3 the full-range palette, bits 4-7
// a screen adapter drawn on as well (0-10), the trace level (11-14: -v to -vvvv) or a
// quiet run (15). The fuzzer passes over streams declaring pictures of more than 16,384
// samples: a few bytes of picture headers would otherwise make the run pad and dither
// megabytes, and 1024x16 or 16x1024 still reach every clipping path of the screen adapters.
#include "fuzz/harness.h"
#include "fuzz/targets.h"
#include "mpeg/torvo.h"

namespace fuzz {

bool pictures_within(const uint8_t* data, size_t size, uint32_t max_area) {
    for (size_t i = 1; i + 7 <= size; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0xB3) {
            uint32_t width = uint32_t(data[i + 4]) << 4 | data[i + 5] >> 4;
            uint32_t height = uint32_t(data[i + 5] & 15) << 8 | data[i + 6];
            if (width * height > max_area) return false;
        }
    return true;
}

bool torvo_stream_worth_fuzzing(const uint8_t* data, size_t size) { return pictures_within(data, size, 16384); }

bool torvo_stream(const uint8_t* data, size_t size) {
    if (size < 1) return true;
    const uint8_t pick = data[0];
    const int high = pick >> 4;
    std::vector<std::string> args = {"torvo", "-d" + std::to_string((pick & 7) % 5)};
    if (pick & 8) args.push_back("-p0");
    if (high <= 10) args.push_back("-s" + std::to_string(high));
    else if (high <= 14) args.push_back("-" + std::string(high - 10, 'v'));
    else args.push_back("-q");
    args.push_back(put_file("IN.MPG", data + 1, size - 1));
    args.push_back(scratch_dir() + "/OUT.RAW");
    run(torvo::run, args);
    return true;
}

}  // namespace fuzz
