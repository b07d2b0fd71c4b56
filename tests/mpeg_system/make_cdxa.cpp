// Wraps a system stream into a Video CD track file: make_cdxa IN.mpg OUT.dat
#include <cstdio>
#include <fstream>
#include <iterator>
#include "tests/mpeg_system/cdxa_writer.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_cdxa IN.mpg OUT.dat\n");
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<uint8_t> stream((std::istreambuf_iterator<char>(in)), {});
    std::vector<uint8_t> track = torvo_test::cdxa_track(stream);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(track.data()), std::streamsize(track.size()));
    return out ? 0 : 1;
}
