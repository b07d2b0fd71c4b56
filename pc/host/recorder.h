// The frame recorder: each displayed graphics frame as DIR/NNNNNN.ppm (or .png), and
// DIR/index.txt with one line per frame: its file name and the machine time in
// microseconds at which it was shown.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include "pc/host/frame.h"
#include "pc/host/picture_files.h"

namespace pc {

class Recorder {
public:
    Recorder(std::string dir, bool png, int err_fd);  // err_fd: where a write failure is said
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    bool active() const { return !dir_.empty(); }
    void add(const Frame& frame, uint64_t shown_us = 0);
    int frames() const { return count_; }
private:
    std::string dir_;
    bool png_;
    int err_fd_;
    int count_ = 0;
    bool failed_ = false;
    std::FILE* index_ = nullptr;
};

}  // namespace pc
