// The frame recorder: each displayed graphics frame as DIR/NNNNNN.ppm (or .png).
#pragma once
#include <string>
#include "pc/host/frame.h"
#include "pc/host/picture_files.h"

namespace pc {

class Recorder {
public:
    Recorder(std::string dir, bool png, int err_fd);  // err_fd: where a write failure is said
    bool active() const { return !dir_.empty(); }
    void add(const Frame& frame);
    int frames() const { return count_; }
private:
    std::string dir_;
    bool png_;
    int err_fd_;
    int count_ = 0;
    bool failed_ = false;
};

}  // namespace pc
