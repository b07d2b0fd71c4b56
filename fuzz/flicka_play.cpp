// Flicka playing one file once. The first byte picks the run: bit 0 the 640x480 mode, bit 1
// playing from disk instead of XMS, bits 2-3 the fades when bits 5 and 7 are set too (a fade
// is 32 full DAC loads: most runs go without), bit 4 the silver background, bit 6 single steps
// (Space, Space, then S to resume) with the frame number over the saved corner. Esc ends a
// run that is still playing after two seconds of the virtual clock.
#include "avi/flicka.h"
#include "fuzz/harness.h"
#include "fuzz/targets.h"

namespace fuzz {

bool flicka_play(const uint8_t* data, size_t size) {
    if (size < 1) return true;
    const uint8_t pick = data[0];
    std::vector<std::string> args = {"flicka", put_file("IN.AVI", data + 1, size - 1), "-L1",
                                     (pick & 1) ? "-M2" : "-M1"};
    if (pick & 2) args.push_back("-D");
    if ((pick & 160) == 160 && (pick & 12)) args.push_back("-F" + std::to_string((pick >> 2) & 3));
    if (pick & 16) args.push_back("-I");
    run(flicka::run, args, (pick & 64) ? "0.1s:space,0.2s:space,0.3s:space,0.4s:s,2s:esc,4s:esc"
                                       : "2s:esc,4s:esc");
    return true;
}

}  // namespace fuzz
