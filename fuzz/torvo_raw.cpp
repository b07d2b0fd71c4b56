// TORVO playing a raw picture file back, stopped by a scripted Esc.
#include <cstring>
#include "fuzz/harness.h"
#include "mpeg/torvo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes = "mhwanh";
    bytes.append(reinterpret_cast<const char*>(data), size);
    std::string in = fuzz::put_file("in.raw", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    fuzz::run(torvo::run, {"torvo", in}, "0.05s:space,0.1s:enter,0.2s:esc,0.3s:esc,1s:esc");
    return 0;
}
