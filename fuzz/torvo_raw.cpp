// TORVO playing a raw picture file back. The input follows the "mhwanh" mark; its first byte
// picks the adapter (bits 0-3, mod 11) and 8-bit transfers (bit 4). The keys step back, step
// forward, resume and end; they come within a few hundred polls of the virtual clock (10 us
// each), so a run draws a bounded number of frames. The fuzzer passes over frames of more
// than 64 KB: each key would otherwise wait for megabytes to be read and drawn.
#include "fuzz/harness.h"
#include "fuzz/targets.h"
#include "mpeg/torvo.h"

namespace fuzz {

bool torvo_raw_worth_fuzzing(const uint8_t* data, size_t size) {
    // The file's width and height follow the mark and two more bytes; a true-colour flag after.
    if (size < 6) return true;
    uint32_t width = uint32_t(data[3] << 8 | data[4]);
    uint32_t height = uint32_t(data[5] << 8 | (size > 6 ? data[6] : 0));
    uint32_t depth = size > 7 && data[7] != 0 ? 1 : 3;
    return width * height * depth <= 65536;
}

bool torvo_raw(const uint8_t* data, size_t size) {
    if (size < 1) return true;
    const uint8_t pick = data[0];
    std::string bytes = "mhwanh";
    bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> args = {"torvo", "-s" + std::to_string((pick & 15) % 11)};
    if (pick & 16) args.push_back("-b");
    args.push_back(put_file("IN.RAW", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    run(torvo::run, args, "0.5ms:space,1ms:x,1.5ms:enter,2ms:esc,3ms:esc,20ms:esc");
    return true;
}

}  // namespace fuzz
