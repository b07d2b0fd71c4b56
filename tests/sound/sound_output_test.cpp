// The machine's sound output as a recording shows it: blocks on machine time, joined
// within their slack, silence between, stopped, cut where they overlap, converted to
// the format of the first block; a missing audio device said once.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include "pc/clock.h"
#include "pc/virtual_pc.h"
#include "tests/sound/sound_files.h"
#include "tests/support/scratch_dir.h"

namespace {

using sound_test::Wav;

// 1,000 frames a second: a frame is a millisecond of machine time.
constexpr uint32_t kRate = 1000;

std::vector<uint8_t> u8(int count, uint8_t value) { return std::vector<uint8_t>(size_t(count), value); }

pc::SoundBlock block(const std::vector<uint8_t>& data, uint32_t rate = kRate, uint8_t channels = 1, uint8_t bits = 8) {
    pc::SoundBlock b;
    b.rate = rate;
    b.channels = channels;
    b.bits = bits;
    b.data = data.data();
    b.bytes = data.size();
    return b;
}

// u8 value v as the recording holds it.
int16_t s16(uint8_t v) { return int16_t((v - 128) * 256); }

struct Session {
    test_support::ScratchDir dir;
    pc::MachineConfig config;
    std::unique_ptr<pc::VirtualPc> m;
    Session() {
        config.headless = true;
        config.virtual_clock = true;
        config.record_audio = dir / "out.wav";
        m = std::make_unique<pc::VirtualPc>(config);
        m->clock().advance(10000 - m->clock().peek_us());  // machine time 10 ms
    }
    Wav finish(uint64_t end_us) {
        m->clock().advance(end_us - m->clock().peek_us());
        m->shutdown();
        return sound_test::read_wav(config.record_audio);
    }
};

// Frames [from, from + count) of the recording all hold `value`.
void expect_run(const Wav& w, size_t from, size_t count, int16_t value, const char* what) {
    ASSERT_GE(w.frames(), from + count) << what;
    for (size_t i = from; i < from + count; ++i) ASSERT_EQ(w.samples[i], value) << what << " at frame " << i;
}

TEST(SoundOutput, BlocksOnMachineTime) {
    struct Case {
        const char* what;
        uint64_t second_at_ms, slack_ms;  // the second block (10 frames of 200) after the first (10 of 100)
        bool stop_at_4ms;
        size_t second_from, second_frames;  // where the second block lies in the recording
    };
    const Case cases[] = {
        {"follows within its slack", 22, 3, false, 20, 10},
        {"after silence beyond it", 25, 3, false, 25, 10},
        {"cut where it overlaps", 15, 0, false, 20, 5},
        {"stop drops the rest", 40, 0, true, 40, 10},
    };
    for (const Case& c : cases) {
        Session r;
        auto first = u8(10, 100), second = u8(10, 200);
        r.m->sound_play(block(first), 10000);
        r.m->sound_play(block(second), c.second_at_ms * 1000, c.slack_ms * 1000);
        if (c.stop_at_4ms) {
            r.m->clock().advance(4000);
            r.m->sound_stop();
            r.m->sound_play(block(second), c.second_at_ms * 1000);
        }
        Wav w = r.finish(60000);
        EXPECT_EQ(w.rate, kRate);
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.frames(), 60u) << c.what;  // machine time from 0 to the end
        expect_run(w, 0, 10, 0, c.what);        // silence before the first sound
        size_t first_frames = c.stop_at_4ms ? 4 : 10;
        expect_run(w, 10, first_frames, s16(100), c.what);
        expect_run(w, 10 + first_frames, c.second_from - 10 - first_frames, 0, c.what);
        expect_run(w, c.second_from, c.second_frames, s16(200), c.what);
        expect_run(w, c.second_from + c.second_frames, 60 - c.second_from - c.second_frames, 0, c.what);
    }
}

TEST(SoundOutput, LaterBlocksTakeTheFirstBlocksFormat) {
    Session r;
    std::vector<uint8_t> stereo16 = {0x00, 0x10, 0x00, 0x30, 0x00, 0x10, 0x00, 0x30};  // 4096 and 12288, twice
    auto mono8 = u8(5, 0x90);
    r.m->sound_play(block(mono8), 10000);
    r.m->sound_play(block(stereo16, 2 * kRate, 2, 16), 15000, 0);  // two frames at twice the rate: one here
    Wav w = r.finish(20000);
    ASSERT_EQ(w.channels, 1);
    expect_run(w, 10, 5, s16(0x90), "8-bit");
    expect_run(w, 15, 1, (4096 + 12288) / 2, "16-bit stereo, averaged and halved in rate");
    expect_run(w, 16, 4, 0, "silence after");
}

TEST(SoundOutput, RecordingOfARunWithoutSoundIsSilence) {
    Session r;
    Wav w = r.finish(1000000);
    EXPECT_EQ(w.rate, 22050u);
    EXPECT_EQ(w.frames(), 22050u);
    expect_run(w, 0, w.frames(), 0, "silence");
}

// On the real clock the sound goes to SDL's audio: a driver that cannot open is said
// once on standard error and the program goes on; the dummy driver opens quietly.
TEST(SoundOutput, MissingAudioDeviceIsSaidOnce) {
    for (const char* driver : {"no_such_driver", "dummy"}) {
        test_support::ScratchDir dir;
        setenv("SDL_AUDIODRIVER", driver, 1);
        int err = ::open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pc::MachineConfig config;
        config.headless = true;
        config.err_fd = err;
        {
            pc::VirtualPc m(config);
            auto data = u8(100, 50);
            m.sound_play(block(data, 22050), m.time_us());
            m.sound_play(block(data, 22050), m.time_us() + 5000, 5000);
            m.service();
            m.shutdown();
        }
        ::close(err);
        std::string said = sound_test::read_text(dir / "err");
        if (std::string(driver) == "dummy") EXPECT_EQ(said, "");
        else EXPECT_EQ(said.rfind("pcrun: no sound: ", 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), std::string(driver) == "dummy" ? 0 : 1) << said;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
