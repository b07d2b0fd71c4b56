// The machine's sound output, a host facility beyond the PC of the period. Programs
// queue PCM blocks stamped with machine time (Machine::sound_play); the sound is laid on
// one line of machine time in the format of the first block (16-bit, its rate and
// channels; later blocks are converted to it), and as machine time passes, what it
// reaches is played: pushed to the host's audio device (real clock only) and written to
// the --record-audio file, silence where nothing was queued.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "pc/sound_block.h"

namespace pc {

class VirtualPc;
class SoundDevice;
class WavWriter;

class Sound {
public:
    explicit Sound(VirtualPc& m);
    ~Sound();
    void play(const SoundBlock& block, uint64_t at_us, uint64_t slack_us);
    void stop();      // what is queued beyond machine time now is dropped
    void service();   // plays what machine time has reached (at least a millisecond of it)
    void shutdown();  // plays up to now and closes the recording
    uint64_t end_us() const;  // where the queued sound ends; 0 before the first block
    uint32_t rate() const { return rate_; }  // 0 until the first block
    int channels() const { return channels_; }
    // A block in the output's format: 16-bit interleaved, nearest-sample rate change.
    static std::vector<int16_t> convert(const SoundBlock& block, uint32_t rate, int channels);

    static constexpr uint64_t kDeviceLeadUs = 40000;  // kept queued in the device
    static constexpr uint64_t kFurthestAheadUs = 60'000'000;  // blocks stamped later are dropped
    static constexpr uint32_t kSilentRate = 22050;  // a recording of a run without sound
private:
    VirtualPc& m_;
    uint32_t rate_ = 0;
    int channels_ = 0;
    uint64_t played_ = 0;          // frames before this one are played
    std::vector<int16_t> queue_;   // frames from played_ on, from queue_[head_]
    size_t head_ = 0;
    std::unique_ptr<SoundDevice> device_;
    std::unique_ptr<WavWriter> wav_;
    bool done_ = false;

    uint64_t frame_at(uint64_t us) const { return (us * rate_ + 500000) / 1000000; }
    uint64_t queue_end() const { return played_ + (queue_.size() - head_) / size_t(channels_); }
    void start(uint32_t rate, int channels, bool device);
    void play_to(uint64_t frame);
    void output(const int16_t* samples, size_t count);
    void keep_device_fed();
};

}  // namespace pc
