// Flicka's header (-H) or comment (-C) listing of one file, as bit 0 of the first byte
// picks; Esc answers a pager prompt.
#include "avi/flicka.h"
#include "fuzz/harness.h"
#include "fuzz/targets.h"

namespace fuzz {

bool flicka_listing(const uint8_t* data, size_t size) {
    if (size < 1) return true;
    std::string in = put_file("IN.AVI", data + 1, size - 1);
    run(flicka::run, {"flicka", in, (data[0] & 1) ? "-C" : "-H"}, "1s:esc");
    return true;
}

}  // namespace fuzz
