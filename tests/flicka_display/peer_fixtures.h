// The AVI files of the peer comparison: DIB, RLE8 and Video 1 pictures of several sizes,
// built the same way by the test and by the script that made the reference decodes.
#pragma once
#include <string>
#include <vector>
#include "tests/support/avi_writer.h"

namespace flicka_test {

struct PeerFile {
    std::string name;        // file name, also the key of the reference data
    avi_writer::AviSpec spec;
};

std::vector<PeerFile> peer_files();

}  // namespace flicka_test
