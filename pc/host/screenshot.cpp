#include "pc/host/screenshot.h"
#include <fcntl.h>
#include <unistd.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include "pc/host/picture_files.h"
#include "pc/virtual_pc.h"
#include "pc/video/video.h"

namespace pc {

void write_screenshot(VirtualPc& m, const std::string& program) {
    Frame frame = m.video().screen();
    if (frame.empty()) return;  // text mode: there is no window to take
    std::string stem = program.empty() ? "pcrun" : program;
    for (char& c : stem) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (int n = 1; n <= 9999; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "%.40s_%04d.png", stem.c_str(), n);
        // Claimed first, so two screenshots (or two machines) never take one name.
        int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        ::close(fd);
        if (write_png(name, frame)) {
            m.note("pcrun: screenshot written to %s\n", name);
            return;
        }
        ::unlink(name);
        break;
    }
    m.note("pcrun: cannot write a screenshot in the current directory\n");
}

}  // namespace pc
