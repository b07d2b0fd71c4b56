// TORVO decoding a stream to a raw file; the first byte picks the output method.
#include "fuzz/harness.h"
#include "mpeg/torvo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::string dither = "-d" + std::to_string(data[0] % 5);
    std::string in = fuzz::put_file("in.mpg", data + 1, size - 1);
    std::string out = fuzz::scratch_dir() + "/out.raw";
    fuzz::run(torvo::run, {"torvo", "-q", dither, in, out});
    return 0;
}
