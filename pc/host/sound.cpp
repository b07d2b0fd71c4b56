/*
 * Keeps one line of sound, counted in frames of machine time. played_ divides it: what lies before
 * has been dealt with, and queue_ from head_ holds what follows. play fixes the format at the
 * first block, moves the line up to now and appends; service, stop and shutdown also move it
 * through play_to, which sends samples by way of output to the recording and the device. Once
 * shutdown sets done_, play, service and stop do nothing.
 */
#include "pc/host/sound.h"
#include <algorithm>
#include <cstdio>
#include "pc/clock.h"
#include "pc/host/sound_device.h"
#include "pc/host/wav_writer.h"
#include "pc/virtual_pc.h"

namespace pc {

Sound::Sound(VirtualPc& m) : m_(m) {}
Sound::~Sound() { shutdown(); }

std::vector<int16_t> Sound::convert(const SoundBlock& b, uint32_t rate, int channels) {
    std::vector<int16_t> out;
    size_t bytes_per_frame = size_t(b.channels) * (b.bits / 8);
    // An unusable format gives an empty result. The zero test also guards the division below,
    // since fewer than 8 bits make a frame of 0 bytes.
    if (!b.data || b.rate == 0 || bytes_per_frame == 0 || (b.channels != 1 && b.channels != 2) ||
        (b.bits != 8 && b.bits != 16))
        return out;
    size_t frames = b.bytes / bytes_per_frame;
    auto sample = [&](size_t frame, int channel) -> int {
        // The remainder lets a mono block answer for both output channels.
        const uint8_t* p = b.data + frame * bytes_per_frame + size_t(channel % b.channels) * (b.bits / 8);
        // 8-bit samples are unsigned around 128: 0 becomes -32768 and 255 becomes 32512. 16-bit
        // ones are read low byte first.
        return b.bits == 8 ? (int(p[0]) - 128) * 256 : int(int16_t(uint16_t(p[0] | (p[1] << 8))));
    };
    size_t out_frames = b.rate == rate ? frames : size_t(uint64_t(frames) * rate / b.rate);
    out.reserve(out_frames * size_t(channels));
    for (size_t f = 0; f < out_frames; ++f) {
        // From 11025 to 22050 Hz, 100 frames become 200, and output frame 5 reads input frame 2.
        size_t in = b.rate == rate ? f : size_t(uint64_t(f) * b.rate / rate);
        if (channels == 2 || b.channels == 1) {
            for (int c = 0; c < channels; ++c) out.push_back(int16_t(sample(in, c)));
        } else {
            out.push_back(int16_t((sample(in, 0) + sample(in, 1)) >> 1));  // stereo to mono
        }
    }
    return out;
}

void Sound::start(uint32_t rate, int channels, bool device) {
    rate_ = rate;
    channels_ = channels;
    // The line starts at the present, so the device is not sent the silence since time 0; only the
    // recording gets it.
    played_ = frame_at(m_.clock().peek_us());
    const MachineConfig& c = m_.config();
    if (!c.record_audio.empty()) {
        wav_ = std::make_unique<WavWriter>();
        bool ok = wav_->open(c.record_audio, rate_, channels_);
        // Machine time from 0: silence up to the first sound.
        std::vector<int16_t> silence(size_t(std::min<uint64_t>(played_, rate_)) * size_t(channels_), 0);
        for (uint64_t left = played_; ok && left > 0;) {
            size_t n = size_t(std::min<uint64_t>(left, rate_));
            ok = wav_->write(silence.data(), n * size_t(channels_));
            left -= n;
        }
        if (!ok) {
            m_.note("pcrun: cannot write %s\n", c.record_audio.c_str());
            wav_.reset();
        }
    }
    // The device plays at the host's pace: with a virtual clock there is none.
    if (device && !c.no_sound && !c.virtual_clock) {
        std::string why;
        device_ = SoundDevice::open(rate_, channels_, why);
        if (!device_) m_.note("pcrun: no sound: %s\n", why.c_str());
        else keep_device_fed();
    }
}

void Sound::output(const int16_t* samples, size_t count) {
    // A failed write drops the recording, so the note appears once and the device plays on.
    if (wav_ && !wav_->write(samples, count)) {
        m_.note("pcrun: cannot write %s\n", m_.config().record_audio.c_str());
        wav_.reset();
    }
    if (device_) {
        device_->push(samples, count);
        keep_device_fed();
    }
}

// The device lags machine time by about kDeviceLeadUs: what is played is pushed, and
// an underrun (the program busy elsewhere) or an overrun is made up with silence.
void Sound::keep_device_fed() {
    // At 22050 Hz stereo the lead is 882 frames, or 1764 samples. More than 7056 queued samples
    // are thrown away, and fewer than 441 are topped up to 1764.
    size_t lead = size_t(kDeviceLeadUs * rate_ / 1000000) * size_t(channels_);
    size_t queued = device_->queued();
    if (queued > 4 * lead) {
        device_->clear();
        queued = 0;
    }
    if (queued < lead / 4) {
        std::vector<int16_t> silence(lead - queued, 0);
        device_->push(silence.data(), silence.size());
    }
}

// Moves the line up to the given frame, from the queue first and then with silence. A frame
// already passed changes nothing.
void Sound::play_to(uint64_t frame) {
    if (rate_ == 0 || frame <= played_) return;
    size_t ch = size_t(channels_);
    size_t have = (queue_.size() - head_) / ch;
    size_t from_queue = size_t(std::min<uint64_t>(frame - played_, have));
    if (from_queue) output(queue_.data() + head_, from_queue * ch);
    head_ += from_queue * ch;
    played_ += from_queue;
    if (head_ == queue_.size()) {
        queue_.clear();
        head_ = 0;
    } else if (head_ > queue_.size() / 2) {
        queue_.erase(queue_.begin(), queue_.begin() + ptrdiff_t(head_));
        head_ = 0;
    }
    if (!wav_ && !device_) played_ = std::max(played_, frame);  // silence for nobody
    while (played_ < frame) {  // nothing queued: silence
        size_t n = size_t(std::min<uint64_t>(frame - played_, rate_));
        std::vector<int16_t> silence(n * ch, 0);
        output(silence.data(), silence.size());
        played_ += n;
    }
}

void Sound::service() {
    if (rate_ == 0 || done_) return;
    uint64_t now = frame_at(m_.clock().peek_us());
    if (now >= played_ + rate_ / 1000) play_to(now);
}

void Sound::play(const SoundBlock& block, uint64_t at_us, uint64_t slack_us) {
    if (done_ || block.rate == 0 || block.rate > SoundBlock::kMaxRate) return;
    uint64_t now_us = m_.clock().peek_us();
    if (at_us > now_us + kFurthestAheadUs) return;
    if (rate_ == 0) start(block.rate, block.channels == 2 ? 2 : 1, true);
    // Must come before queue_end is read: the end is then never earlier than now, and a late block
    // loses the part already past.
    play_to(frame_at(now_us));
    std::vector<int16_t> samples = convert(block, rate_, channels_);
    size_t ch = size_t(channels_);
    uint64_t frames = samples.size() / ch;
    uint64_t start = frame_at(at_us), end = queue_end();
    uint64_t slack = slack_us * rate_ / 1000000;
    // At 22050 Hz a slack of 1000 us is 22 frames: a block stamped 10 frames before or after the
    // end is joined to it, without a gap or a cut.
    if (start + slack >= end && start <= end + slack) start = end;  // follows the sound before
    size_t skip = 0;
    if (start < end) {  // the part that lies before the queued sound's end, or in the past
        // A 50-frame block at 100, with the queue ending at 120, loses its first 20 frames; one
        // wholly covered is dropped.
        if (end - start >= frames) return;
        skip = size_t(end - start);
        start = end;
    }
    queue_.insert(queue_.end(), size_t(start - end) * ch, 0);
    queue_.insert(queue_.end(), samples.begin() + ptrdiff_t(skip * ch), samples.end());
}

// The test for a zero rate also keeps queue_end from dividing by a channel count still 0.
uint64_t Sound::end_us() const { return rate_ ? queue_end() * 1000000 / rate_ : 0; }

void Sound::stop() {
    if (rate_ == 0 || done_) return;
    // What machine time has already reached is played before the rest is dropped.
    play_to(frame_at(m_.clock().peek_us()));
    queue_.clear();
    head_ = 0;
}

void Sound::shutdown() {
    if (done_) return;
    const MachineConfig& c = m_.config();
    if (rate_ == 0 && !c.record_audio.empty()) start(kSilentRate, 1, false);  // a recording of silence
    play_to(frame_at(m_.clock().peek_us()));
    done_ = true;
    device_.reset();
    if (wav_ && !wav_->close()) m_.note("pcrun: cannot write %s\n", c.record_audio.c_str());
    wav_.reset();
}

}  // namespace pc
