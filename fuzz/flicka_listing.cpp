// Flicka's header (-H) and comment (-C) listings of one file; Esc answers a pager prompt.
#include "avi/flicka.h"
#include "fuzz/harness.h"
#include "fuzz/targets.h"

namespace fuzz {

bool flicka_listing(const uint8_t* data, size_t size) {
    std::string in = put_file("in.avi", data, size);
    run(flicka::run, {"flicka", in, "-H"}, "1s:esc");
    run(flicka::run, {"flicka", in, "-C"}, "1s:esc");
    return true;
}

}  // namespace fuzz
