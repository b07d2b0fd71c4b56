// Flicka's header (-H) and comment (-C) listings of one file.
#include "avi/flicka.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string in = fuzz::put_file("in.avi", data, size);
    fuzz::run(flicka::run, {"flicka", in, "-H"}, "1s:esc");
    fuzz::run(flicka::run, {"flicka", in, "-C"}, "1s:esc");
    return 0;
}
