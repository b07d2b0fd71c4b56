// Test support: streams a script makes at test time (with ffmpeg, mjpegtools), once for
// every test process of a suite: under a lock (DIR.lock), and not again while DIR holds what
// this very script made (its copy is kept there as made_by).
#pragma once
#include <cstdlib>
#include <string>

namespace test_support {

// Runs `sh SCRIPT DIR` in DIR unless DIR is up to date; true when the streams are there.
inline bool make_test_streams(const std::string& script, const std::string& dir) {
    const std::string q = "'" + dir + "'", s = "'" + script + "'";
    const std::string command = "mkdir -p " + q + " && flock '" + dir + ".lock' sh -c 'cmp -s \"$1\" \"$2/made_by\" || " +
                                "(cd \"$2\" && sh \"$1\" \"$2\" && cp \"$1\" made_by)' sh " + s + " " + q;
    return std::system(command.c_str()) == 0;
}

}  // namespace test_support
