// A WAV file of 16-bit PCM written as it comes; the sizes in its header are put right
// when it is closed.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace pc {

class WavWriter {
public:
    ~WavWriter() { close(); }
    bool open(const std::string& path, uint32_t rate, int channels);
    bool write(const int16_t* samples, size_t count);  // count samples, interleaved
    bool close();  // false when the file could not be written whole
    bool is_open() const { return file_ != nullptr; }
private:
    std::FILE* file_ = nullptr;
    uint64_t data_bytes_ = 0;
    uint32_t rate_ = 0;
    int channels_ = 1;
    bool ok_ = true;
};

}  // namespace pc
