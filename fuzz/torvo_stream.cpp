// TORVO decoding a stream to a raw file. The first byte picks the run: bits 0-2 the output
// method (mod 5, so every dither and true colour), bit 3 the full-range palette, bits 4-7
// a screen adapter drawn on as well (0-10), the trace level (11-14: -v to -vvvv) or a
// quiet run (15).
#include "fuzz/harness.h"
#include "fuzz/targets.h"
#include "mpeg/torvo.h"

namespace fuzz {

bool torvo_stream(const uint8_t* data, size_t size) {
    if (size < 1) return true;
    const uint8_t pick = data[0];
    const int high = pick >> 4;
    std::vector<std::string> args = {"torvo", "-d" + std::to_string((pick & 7) % 5)};
    if (pick & 8) args.push_back("-p0");
    if (high <= 10) args.push_back("-s" + std::to_string(high));
    else if (high <= 14) args.push_back("-" + std::string(high - 10, 'v'));
    else args.push_back("-q");
    args.push_back(put_file("in.mpg", data + 1, size - 1));
    args.push_back(scratch_dir() + "/out.raw");
    run(torvo::run, args);
    return true;
}

}  // namespace fuzz
