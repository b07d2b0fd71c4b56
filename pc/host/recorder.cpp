#include "pc/host/recorder.h"
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace pc {

bool write_ppm(const std::string& path, const Frame& frame) {
    // Written beside the target and renamed, so a reader never sees half a frame.
    std::string temporary = path + ".part";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", frame.width, frame.height);
    bool ok = std::fwrite(frame.rgb.data(), 1, frame.rgb.size(), f) == frame.rgb.size();
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

Recorder::Recorder(std::string dir, int err_fd) : dir_(std::move(dir)), err_fd_(err_fd) {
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
    std::snprintf(name, sizeof name, "%06d.ppm", count_);
    if (!index_) index_ = std::fopen((dir_ + "/index.txt").c_str(), "w");
    if (!write_ppm(dir_ + "/" + name, frame) || !index_ ||
        std::fprintf(index_, "%s %llu\n", name, static_cast<unsigned long long>(shown_us)) < 0 ||
        std::fflush(index_) != 0) {
        dprintf(err_fd_, "pcrun: cannot write frames to %s\n", dir_.c_str());
        failed_ = true;
        return;
    }
    ++count_;
}

}  // namespace pc
