// What a sound test reads back: a recorded WAV, the recorder's index of frame times.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sound_test {

struct Wav {
    uint32_t rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;  // interleaved
    size_t frames() const { return channels ? samples.size() / size_t(channels) : 0; }
};
Wav read_wav(const std::string& path);  // empty when the file is no 16-bit PCM WAV

struct Shown {
    std::string name;
    uint64_t us = 0;
};
std::vector<Shown> read_index(const std::string& path);

std::string read_text(const std::string& path);

// The first component of a recorded PPM picture's centre pixel; -1 when it cannot be read.
int centre_sample(const std::string& ppm_path);

}  // namespace sound_test
