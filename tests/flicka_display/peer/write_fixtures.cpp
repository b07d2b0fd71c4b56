// Writes the peer comparison's AVI files into the given directory (used by
// make_reference.sh to have ffmpeg decode exactly what the test plays).
#include <cstdio>
#include "tests/flicka_display/peer_fixtures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: flicka_peer_fixtures DIR\n");
        return 2;
    }
    for (const auto& f : flicka_test::peer_files())
        avi_writer::write_file(std::string(argv[1]) + "/" + f.name, avi_writer::build(f.spec).bytes);
    return 0;
}
