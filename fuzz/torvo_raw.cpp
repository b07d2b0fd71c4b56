// TORVO playing a raw picture file back. The input follows the "mhwanh" mark; its first byte
// picks the adapter (bits 0-3, mod 11) and 8-bit transfers (bit 4). The keys step back, step
// forward, resume and end; they come within a few hundred polls of the virtual clock (10 us
// each), so a run draws a bounded number of frames.
#include "fuzz/harness.h"
#include "fuzz/targets.h"
#include "mpeg/torvo.h"

namespace fuzz {

bool torvo_raw(const uint8_t* data, size_t size) {
    if (size < 1) return true;
    const uint8_t pick = data[0];
    std::string bytes = "mhwanh";
    bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> args = {"torvo", "-s" + std::to_string((pick & 15) % 11)};
    if (pick & 16) args.push_back("-b");
    args.push_back(put_file("in.raw", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    run(torvo::run, args, "0.5ms:space,1ms:x,1.5ms:enter,2ms:esc,3ms:esc,20ms:esc");
    return true;
}

}  // namespace fuzz
