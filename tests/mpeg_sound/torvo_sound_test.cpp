// TORVO's sound, from recordings on the virtual clock of system streams that ffmpeg and
// mplex made (at test time, by make_streams.sh): the audio plays as ffmpeg decodes it,
// over a minute each picture shows with its sound, and a raw file alone is silent.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include "tests/mpeg_stream/run_harness.h"
#include "tests/support/test_streams.h"
#include "tests/sound/sound_files.h"
#include "tests/support/scratch_dir.h"

namespace {

using sound_test::Wav;

std::string streams_dir() { return std::string(TEST_BUILD_DIR) + "/streams"; }
std::string stream(const std::string& name) { return streams_dir() + "/" + name; }

// Where the machine of the next run records (the harness takes a plain function).
std::string g_record_dir, g_record_audio;
void record_to(pc::MachineConfig& config) {
    config.record_dir = g_record_dir;
    config.record_audio = g_record_audio;
}

struct Recording {
    torvo_test::RunResult run;
    std::vector<sound_test::Shown> shown;
    Wav wav;
};

Recording play(const test_support::ScratchDir& dir, const std::vector<std::string>& words, const std::string& keys = "") {
    g_record_dir = dir / "rec";
    g_record_audio = dir / "out.wav";
    std::filesystem::remove_all(g_record_dir);
    Recording r;
    r.run = torvo_test::run_torvo(words, keys, record_to);
    r.shown = sound_test::read_index(g_record_dir + "/index.txt");
    r.wav = sound_test::read_wav(g_record_audio);
    return r;
}

std::vector<int16_t> read_s16(const std::string& path) {
    std::string b = sound_test::read_text(path);
    std::vector<int16_t> out(b.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = int16_t(uint8_t(b[2 * i]) | (uint8_t(b[2 * i + 1]) << 8));
    return out;
}

bool silent(const Wav& w) {
    return std::all_of(w.samples.begin(), w.samples.end(), [](int16_t v) { return v == 0; });
}

// Signal to noise of `count` samples of `got` from `at` against `ref` from `ref_at`, in dB.
double snr_db(const std::vector<int16_t>& got, size_t at, const std::vector<int16_t>& ref, size_t ref_at,
              size_t count) {
    double signal = 0, noise = 0;
    for (size_t i = 0; i < count; ++i) {
        double r = ref[ref_at + i], d = r - got[at + i];
        signal += r * r;
        noise += d * d;
    }
    return noise == 0 ? 999 : 10 * std::log10(signal / noise);
}

class TorvoSound : public testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string dir = streams_dir();
        ASSERT_TRUE(test_support::make_test_streams(std::string(TEST_SOURCE_DIR) + "/make_streams.sh", dir))
            << "ffmpeg, mpeg2enc and mplex are needed";
    }
    test_support::ScratchDir dir;
};

// The recording from its first sound on against ffmpeg's decode, aligned where the
// opening stretch matches best (white noise: only one place does).
TEST_F(TorvoSound, AudioPlaysAsFfmpegDecodesIt) {
    for (const char* name : {"ffmpeg", "mplex"}) {
        SCOPED_TRACE(name);
        Recording r = play(dir, {stream(std::string(name) + ".mpg")});
        EXPECT_EQ(r.run.code, 0);
        EXPECT_EQ(r.run.err, "");
        std::vector<int16_t> ref = read_s16(stream(std::string(name) + ".s16"));
        ASSERT_EQ(r.wav.rate, 44100u);
        ASSERT_EQ(r.wav.channels, 2);
        const std::vector<int16_t>& got = r.wav.samples;
        size_t first = 0;
        while (first < got.size() && got[first] == 0) ++first;
        first &= ~size_t(1);  // the first whole sample frame
        ASSERT_LT(first, got.size()) << "no sound";
        const size_t probe = 2 * 2048;
        ASSERT_GT(ref.size(), probe + 2 * 44100);
        size_t best = 0;
        double best_db = -999;
        for (size_t at = 0; at + probe <= ref.size() && at <= 2 * 44100; at += 2) {
            double db = snr_db(got, first, ref, at, probe);
            if (db > best_db) best_db = db, best = at;
        }
        size_t count = std::min(got.size() - first, ref.size() - best);
        EXPECT_GT(count, ref.size() * 3 / 4) << "most of the track plays";
        double db = snr_db(got, first, ref, best, count);
        EXPECT_GE(db, 60.0);
        std::printf("%s: %.1f dB over %zu samples from ffmpeg's sample %zu\n", name, db, count / 2, best / 2);
    }
}

// A raw file written, or played, makes no sound; a raw file written while the pictures
// are on screen does not silence them.
TEST_F(TorvoSound, RawFilesAreSilent) {
    const std::string mpg = stream("ffmpeg.mpg"), raw = dir / "out.raw";
    struct Case {
        const char* what;
        std::vector<std::string> words;
        bool sounds;
    };
    const Case cases[] = {
        {"writing a raw file", {"-q", mpg, raw}, false},
        {"playing the raw file", {raw}, false},
        {"on screen and to a raw file", {"-s0", mpg, raw}, true},
    };
    for (const Case& c : cases) {
        Recording r = play(dir, c.words);
        EXPECT_EQ(r.run.code, 0) << c.what << ": " << r.run.err;
        EXPECT_EQ(!silent(r.wav), c.sounds) << c.what;
    }
}

// A key that stops the pictures stops the sound with them.
TEST_F(TorvoSound, AKeyStopsTheSound) {
    Recording r = play(dir, {stream("ffmpeg.mpg")}, "0.5s:esc");
    EXPECT_EQ(r.run.code, 0);
    size_t last = r.wav.frames();
    while (last > 0 && r.wav.samples[(last - 1) * 2] == 0 && r.wav.samples[last * 2 - 1] == 0) --last;
    EXPECT_GT(last, 44100u * 4 / 10) << "sound before the key";
    EXPECT_LT(last, 44100u * 6 / 10) << "sound after the key";
}

// Audio packets whose payload is noise: the pictures play as without sound, no message.
TEST_F(TorvoSound, DamagedAudioLeavesThePicturesAlone) {
    std::string b = sound_test::read_text(stream("ffmpeg.mpg"));
    size_t damaged = 0;
    uint32_t noise = 1;
    for (size_t i = 0; i + 6 < b.size(); ++i) {
        if (b[i] != 0 || b[i + 1] != 0 || b[i + 2] != 1 || uint8_t(b[i + 3]) != 0xC0) continue;
        size_t end = std::min(b.size(), i + 6 + (size_t(uint8_t(b[i + 4])) << 8 | uint8_t(b[i + 5])));
        for (size_t k = i + 40; k < end; ++k) b[k] = char(2 + (noise = noise * 1103515245 + 12345) % 250);
        ++damaged;
        i = end - 1;
    }
    ASSERT_GT(damaged, 10u);
    std::string bad = dir / "bad.mpg";
    std::ofstream(bad, std::ios::binary) << b;
    Recording clean = play(dir, {stream("ffmpeg.mpg")});
    Recording r = play(dir, {bad});
    EXPECT_EQ(r.run.code, 0);
    EXPECT_EQ(r.run.err, "");
    EXPECT_EQ(r.shown.size(), clean.shown.size());
    EXPECT_GE(r.shown.size(), 50u);
}

// A minute at 25 and at 30 pictures a second, a white picture and a beep at each whole
// second: each white picture shows within a picture period of its beep's start.
TEST_F(TorvoSound, EachPictureShowsWithinAPicturePeriodOfItsSound) {
    for (int rate : {25, 30}) {
        SCOPED_TRACE(std::to_string(rate) + " pictures a second");
        Recording r = play(dir, {stream("minute" + std::to_string(rate) + ".mpg")});
        EXPECT_EQ(r.run.code, 0);
        ASSERT_EQ(r.wav.channels, 1);
        std::vector<double> flashes;  // machine times (ms) at which a white picture first shows
        bool white = false;
        for (const sound_test::Shown& s : r.shown) {
            int centre = sound_test::centre_sample(dir / "rec/" + s.name);
            ASSERT_GE(centre, 0) << "the index names " << s.name;
            bool now_white = centre > 128;
            if (now_white && !white) flashes.push_back(double(s.us) / 1000);
            white = now_white;
        }
        std::vector<double> beeps;  // the recording's times (ms) at which a beep starts
        const Wav& w = r.wav;
        for (size_t i = 0; i < w.samples.size(); ++i)
            if (std::abs(w.samples[i]) > 8000) {
                beeps.push_back(double(i) * 1000 / w.rate);
                i += w.rate / 2;
            }
        ASSERT_EQ(flashes.size(), 60u);
        ASSERT_EQ(beeps.size(), 60u);
        double worst = 0;
        for (size_t k = 0; k < 60; ++k) worst = std::max(worst, std::abs(flashes[k] - beeps[k]));
        EXPECT_LE(worst, 1000.0 / rate);
        RecordProperty("worst_offset_ms_" + std::to_string(rate), std::to_string(worst));
        std::printf("sync over a minute at %d pictures/s: worst offset %.2f ms\n", rate, worst);
    }
}

}  // namespace
