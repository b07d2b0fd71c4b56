// The host's audio output: 16-bit signed samples pushed to SDL2's audio queue.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace pc {

class SoundDevice {
public:
    // Null when no device opens (built without SDL2, no library, no audio driver);
    // `why` says so.
    static std::unique_ptr<SoundDevice> open(uint32_t rate, int channels, std::string& why);
    ~SoundDevice();
    void push(const int16_t* samples, size_t count);  // count samples, interleaved
    size_t queued() const;                            // samples waiting to be played
    void clear();                                     // drops the queued samples
    struct Impl;
    explicit SoundDevice(std::unique_ptr<Impl> impl);
private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace pc
