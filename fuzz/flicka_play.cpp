// Flicka playing one file once; the first byte picks the screen mode and the source.
#include "avi/flicka.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::string in = fuzz::put_file("in.avi", data + 1, size - 1);
    std::vector<std::string> args = {"flicka", in, "-L1", (data[0] & 1) ? "-M2" : "-M1"};
    if (data[0] & 2) args.push_back("-D");
    fuzz::run(flicka::run, args, "5s:esc,10s:esc");
    return 0;
}
