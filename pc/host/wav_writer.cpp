/*
 * Writes 16-bit samples as a WAV file. open puts down a header with a data size of 0, write
 * appends and counts bytes, and close goes back to rewrite the header with the total. ok_ keeps
 * the first failure: write then refuses, while close still closes the file and returns false.
 */
#include "pc/host/wav_writer.h"
#include <array>
#include <cstring>
#include <vector>

namespace pc {

namespace {

constexpr size_t kHeaderSize = 44;

// Stores the low byte first on any host: 0x1234 in two bytes becomes 0x34, 0x12.
void put(uint8_t* at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = uint8_t(v >> (8 * i));
}

std::array<uint8_t, kHeaderSize> header(uint32_t rate, int channels, uint32_t data_bytes) {
    std::array<uint8_t, kHeaderSize> h{};
    std::memcpy(h.data(), "RIFF", 4);
    // The 36 is the part of the 44-byte header that follows this field.
    put(h.data() + 4, 36 + data_bytes, 4);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    put(h.data() + 16, 16, 4);
    put(h.data() + 20, 1, 2);  // PCM
    put(h.data() + 22, uint32_t(channels), 2);
    put(h.data() + 24, rate, 4);
    put(h.data() + 28, rate * 2 * uint32_t(channels), 4);
    put(h.data() + 32, uint32_t(2 * channels), 2);
    put(h.data() + 34, 16, 2);
    std::memcpy(h.data() + 36, "data", 4);
    put(h.data() + 40, data_bytes, 4);
    return h;
}

}  // namespace

bool WavWriter::open(const std::string& path, uint32_t rate, int channels) {
    // A recording still open is finished before its fields are reused.
    close();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return false;
    data_bytes_ = 0;
    ok_ = true;
    auto h = header(rate, channels, 0);
    ok_ = std::fwrite(h.data(), 1, h.size(), file_) == h.size();
    // Kept for close(): the header is written again with the sizes.
    rate_ = rate;
    channels_ = channels;
    return ok_;
}

bool WavWriter::write(const int16_t* samples, size_t count) {
    if (!file_ || !ok_) return false;
    std::vector<uint8_t> bytes(count * 2);
    for (size_t i = 0; i < count; ++i) {
        bytes[2 * i] = uint8_t(samples[i]);
        bytes[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
    }
    ok_ = std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
    data_bytes_ += bytes.size();
    return ok_;
}

// Without an open file it returns the last result, so a second call does no harm.
bool WavWriter::close() {
    if (!file_) return ok_;
    // A RIFF size field holds 32 bits: a longer recording says the most it can.
    uint32_t size = data_bytes_ > 0xFFFFFFD0u ? 0xFFFFFFD0u : uint32_t(data_bytes_);
    auto h = header(rate_, channels_, size);
    if (ok_ && std::fseek(file_, 0, SEEK_SET) == 0) ok_ = std::fwrite(h.data(), 1, h.size(), file_) == h.size();
    else ok_ = false;
    ok_ = std::fclose(file_) == 0 && ok_;
    file_ = nullptr;
    return ok_;
}

}  // namespace pc
