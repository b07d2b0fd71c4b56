/*
 * Saves numbered pictures to a directory and logs each in index.txt. The first failure, in the
 * constructor or in add, sets failed_; later adds then do nothing, so the trouble is reported
 * once.
 */
#include "pc/host/recorder.h"
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace pc {

Recorder::Recorder(std::string dir, bool png, int err_fd) : dir_(std::move(dir)), png_(png), err_fd_(err_fd) {
    std::error_code error;
    if (!dir_.empty()) std::filesystem::create_directories(dir_, error);
    if (error) {
        dprintf(err_fd_, "pcrun: cannot make %s: %s\n", dir_.c_str(), error.message().c_str());
        failed_ = true;
    }
}

Recorder::~Recorder() {
    if (index_) std::fclose(index_);
}

void Recorder::add(const Frame& frame, uint64_t shown_us) {
    if (!active() || failed_ || frame.empty()) return;
    char name[16];
    std::snprintf(name, sizeof name, "%06d.%s", count_, png_ ? "png" : "ppm");
    // Opened with the first frame, so a run without frames creates no index.
    if (!index_) index_ = std::fopen((dir_ + "/index.txt").c_str(), "w");
    // The picture goes first and its line is flushed, so a listed picture is already complete.
    if (!write_picture(dir_ + "/" + name, frame) || !index_ ||
        std::fprintf(index_, "%s %llu\n", name, static_cast<unsigned long long>(shown_us)) < 0 ||
        std::fflush(index_) != 0) {
        dprintf(err_fd_, "pcrun: cannot write frames to %s\n", dir_.c_str());
        failed_ = true;
        return;
    }
    ++count_;
}

}  // namespace pc
