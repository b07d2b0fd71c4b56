// Flicka's header (-H) or comment (-C) listing of one file, as bit 0 of the first byte picks.
// Bit 1 puts the listing on a terminal, where its pages wait at "-- More --", and lists the
// file twice through a wildcard (two headers fill a page); bit 2 then turns a few pages
// with Space before Esc stops it.
#include "avi/flicka.h"
#include "fuzz/harness.h"
#include "fuzz/targets.h"

namespace fuzz {

bool flicka_listing(const uint8_t* data, size_t size) {
    if (size < 1) return true;
    std::string in = put_file("IN.AVI", data + 1, size - 1);
    const bool terminal = data[0] & 2;
    if (terminal) {
        put_file("IN2.AVI", data + 1, size - 1);
        in = scratch_dir() + "/IN*.AVI";
    }
    const char* keys = (data[0] & 4) ? "0.2s:space,0.4s:space,0.6s:space,1s:esc" : "1s:esc";
    run(flicka::run, {"flicka", in, (data[0] & 1) ? "-C" : "-H"}, keys, terminal);
    return true;
}

}  // namespace fuzz
