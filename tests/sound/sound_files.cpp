/*
 * Turns recorded files back into values a test can compare. Unusable input shows in the result
 * instead of an exception: read_wav returns an empty Wav and centre_sample returns -1.
 */
#include "tests/sound/sound_files.h"
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace sound_test {

namespace {
uint32_t le(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | uint8_t(b[at + size_t(i)]);
    return v;
}
}  // namespace

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Wav read_wav(const std::string& path) {
    std::string b = read_text(path);
    Wav w;
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0 || le(b, 34, 2) != 16 ||
        b.compare(36, 4, "data") != 0)
        return w;
    w.channels = int(le(b, 22, 2));
    w.rate = le(b, 24, 4);
    // Limits the size field to the bytes present after the 44-byte header, so a cut-off file gives
    // fewer samples. An odd last byte is dropped.
    size_t bytes = std::min<size_t>(le(b, 40, 4), b.size() - 44);
    w.samples.resize(bytes / 2);
    for (size_t i = 0; i < w.samples.size(); ++i) w.samples[i] = int16_t(le(b, 44 + 2 * i, 2));
    return w;
}

std::vector<Shown> read_index(const std::string& path) {
    std::vector<Shown> out;
    std::ifstream in(path);
    Shown s;
    while (in >> s.name >> s.us) out.push_back(s);
    return out;
}

int centre_sample(const std::string& ppm_path) {
    std::ifstream ppm(ppm_path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, max = 0;
    if (!(ppm >> magic >> width >> height >> max) || magic != "P6") return -1;
    // Takes the single whitespace byte after the maximum value, so that the seek below counts from
    // the first pixel.
    ppm.get();
    // Three bytes per pixel: a 640x480 picture skips (240 * 640 + 320) * 3 = 461760 bytes.
    ppm.seekg(std::streamoff((size_t(height / 2) * size_t(width) + size_t(width / 2)) * 3), std::ios::cur);
    int v = ppm.get();
    return ppm ? v : -1;
}

}  // namespace sound_test
