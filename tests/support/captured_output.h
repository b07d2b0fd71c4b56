// Test support: the machine configuration tests run programs with (headless, virtual clock),
// and standard input empty with standard output and error captured in files.
#pragma once
#include <fcntl.h>
#include <unistd.h>
#include <string>
#include "pc/config.h"
#include "tests/support/scratch_dir.h"

namespace test_support {

// No window and time that moves only as the program waits: runs alike on every host.
// Each write to standard output goes out as it is made, so that a test can read it while
// the machine runs.
inline pc::MachineConfig headless(pc::MachineConfig c = {}) {
    c.headless = true;
    c.virtual_clock = true;
    c.hold_output = false;
    return c;
}

class CapturedOutput {
public:
    explicit CapturedOutput(const std::string& prefix = "test") : dir(prefix) {
        in = ::open("/dev/null", O_RDONLY);
        out = ::open((dir / ".stdout").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        err = ::open((dir / ".stderr").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    }
    ~CapturedOutput() {
        ::close(in);
        ::close(out);
        ::close(err);
    }
    // `base` made headless on the virtual clock, reading and writing the three files here.
    pc::MachineConfig config(pc::MachineConfig base = {}) const {
        pc::MachineConfig c = headless(base);
        c.in_fd = in;
        c.out_fd = out;
        c.err_fd = err;
        return c;
    }
    std::string out_text() const { return dir.read(".stdout"); }
    std::string err_text() const { return dir.read(".stderr"); }

    ScratchDir dir;
    int in = -1, out = -1, err = -1;
};

}  // namespace test_support
