// Flicka's sound, from recordings on the virtual clock: the track of an AVI that ffmpeg
// wrote plays sample for sample as ffmpeg decodes it from the first frame on, from disk
// and from XMS; loops repeat it, pause and single steps silence it; another format or
// another speed plays the video only; over a minute at 15 frames a second each picture
// shows with its sound.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include "avi/flicka.h"
#include "pc/virtual_pc.h"
#include "tests/sound/sound_files.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/avi_writer.h"
#include "tests/support/captured_output.h"

namespace {

using sound_test::Wav;

bool have_ffmpeg() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

struct Recording {
    int code = -1;
    std::string err;
    std::vector<sound_test::Shown> shown;
    Wav wav;
};

Recording play(const test_support::ScratchDir& dir, std::vector<std::string> words, const std::string& keys = "") {
    std::string rec = dir / "rec", wav = dir / "out.wav";
    std::filesystem::remove_all(rec);
    pc::MachineConfig config = test_support::headless();
    config.keys = keys;
    config.record_dir = rec;
    config.record_audio = wav;
    config.out_fd = ::open("/dev/null", O_WRONLY);
    config.err_fd = ::open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Recording r;
    {
        pc::VirtualPc m(config);
        std::replace(words[0].begin(), words[0].end(), '/', '\\');  // '/' would start an option
        words.insert(words.begin(), "flicka");
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        r.code = flicka::run(int(argv.size()), argv.data(), m);
        m.shutdown();
    }
    ::close(config.out_fd);
    ::close(config.err_fd);
    r.err = sound_test::read_text(dir / "err");
    r.shown = sound_test::read_index(rec + "/index.txt");
    r.wav = sound_test::read_wav(wav);
    return r;
}

// ffmpeg's decode of the file's audio as 16-bit samples.
std::vector<int16_t> reference(const test_support::ScratchDir& dir, const std::string& avi) {
    std::string raw = dir / "ref.raw";
    EXPECT_EQ(std::system(("ffmpeg -v error -y -i " + avi + " -map 0:a -f s16le " + raw).c_str()), 0);
    std::string b = sound_test::read_text(raw);
    std::vector<int16_t> out(b.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = int16_t(uint8_t(b[2 * i]) | (uint8_t(b[2 * i + 1]) << 8));
    return out;
}

// The first frame at or after `from` where the recording holds `ref` from `ref_from`
// on for `count` frames; npos when nowhere.
size_t find(const Wav& w, size_t from, const std::vector<int16_t>& ref, size_t ref_from, size_t count) {
    size_t ch = size_t(w.channels);
    for (size_t f = from; (f + count) * ch <= w.samples.size(); ++f)
        if (std::equal(ref.begin() + ptrdiff_t(ref_from * ch), ref.begin() + ptrdiff_t((ref_from + count) * ch),
                       w.samples.begin() + ptrdiff_t(f * ch)))
            return f;
    return std::string::npos;
}

size_t frame_at(const Wav& w, uint64_t us) { return size_t(us * w.rate / 1000000); }

// A 2-second clip of 64x48 test pictures at 15 frames a second with white noise (no
// stretch of it repeats, so a match tells where it is).
std::string make_clip(const test_support::ScratchDir& dir, const std::string& name, const std::string& audio) {
    std::string avi = dir / name;
    std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=15 -f lavfi -i anoisesrc=seed=7:" +
                      audio + " -t 2 -c:v rawvideo -pix_fmt pal8 " + avi;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return avi;
}

TEST(FlickaSound, TrackPlaysAsFfmpegDecodesIt) {
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg not installed";
    struct Format { const char* name; const char* audio; uint32_t rate; int channels; };
    const Format formats[] = {
        {"u8 mono 22,050 Hz", "sample_rate=22050 -c:a pcm_u8 -ac 1", 22050, 1},
        {"s16 stereo 44,100 Hz", "sample_rate=44100 -c:a pcm_s16le -ac 2", 44100, 2},
    };
    for (const Format& f : formats) {
        test_support::ScratchDir dir;
        std::string avi = make_clip(dir, "clip.avi", f.audio);
        std::vector<int16_t> ref = reference(dir, avi);
        size_t ref_frames = ref.size() / size_t(f.channels);
        for (bool disk : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + (disk ? ", from disk" : ", from XMS"));
            std::vector<std::string> words{avi, "-L1"};
            if (disk) words.push_back("-D");
            Recording r = play(dir, words);
            EXPECT_EQ(r.code, 0);
            EXPECT_EQ(r.err, "");
            ASSERT_EQ(r.wav.rate, f.rate);
            ASSERT_EQ(r.wav.channels, f.channels);
            size_t at = find(r.wav, 0, ref, 0, 200);
            ASSERT_NE(at, std::string::npos) << "the track is not in the recording";
            // It starts with the first frame: within a frame period of the first picture
            // (from XMS, the pass after the loading shows that frame again, at the next retrace).
            ASSERT_GE(r.shown.size(), 3u);
            size_t first_picture = frame_at(r.wav, r.shown[2].us);  // after the mode set and background
            EXPECT_GE(at + 1, first_picture);
            EXPECT_LE(at, first_picture + f.rate / 15);
            EXPECT_EQ(find(r.wav, at, ref, 0, ref_frames), at) << "not sample for sample";
        }
    }
}

TEST(FlickaSound, LoopsRepeatItAndPausesSilenceIt) {
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg not installed";
    test_support::ScratchDir dir;
    std::string avi = make_clip(dir, "clip.avi", "sample_rate=22050 -c:a pcm_u8 -ac 1");
    std::vector<int16_t> ref = reference(dir, avi);
    const size_t per_frame = 22050 / 15, clip = ref.size();

    // Two passes: the track twice, the second from the second pass's first picture on.
    Recording loops = play(dir, {avi, "-L2"});
    size_t first = find(loops.wav, 0, ref, 0, clip);
    ASSERT_NE(first, std::string::npos);
    size_t second = find(loops.wav, first + clip - per_frame, ref, 0, clip);
    ASSERT_NE(second, std::string::npos) << "no second pass";
    EXPECT_LT(second - first, clip + 2 * per_frame);

    // Pause at 0.5 s, a single step at 1 s, resume at 1.5 s: the track up to the pause,
    // silence through the pause and the step, then the track again from a frame on.
    Recording steps = play(dir, {avi, "-L1", "-D"}, "0.5s:space,1s:space,1.5s:s");
    const Wav& w = steps.wav;
    size_t start = find(w, 0, ref, 0, per_frame);
    ASSERT_NE(start, std::string::npos);
    size_t pause = frame_at(w, 500000), resume = frame_at(w, 1500000);
    size_t played = start;
    while (played < w.frames() && w.samples[played] == ref[played - start]) ++played;
    EXPECT_GE(played, pause - per_frame);
    EXPECT_LE(played, pause + per_frame);
    size_t silent = played;
    while (silent < w.frames() && w.samples[silent] == 0) ++silent;
    EXPECT_GE(silent, resume) << "sound during the pause or the single step";
    size_t k = 0;
    while (k * per_frame < clip && find(w, silent, ref, k * per_frame, per_frame) != silent) ++k;
    ASSERT_LT(k * per_frame, clip) << "the track does not go on after the resume";
    EXPECT_EQ(find(w, silent, ref, k * per_frame, clip - k * per_frame), silent);
    EXPECT_GT(k * per_frame, played - start) << "the resume goes on from a later frame";
}

// Another audio format is named once and the video plays; -S at another speed than the
// file's plays the pictures silent, -S at the file's own speed sounds.
TEST(FlickaSound, OtherFormatsAndSpeedsPlayTheVideoOnly) {
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg not installed";
    test_support::ScratchDir dir;
    std::string adpcm = make_clip(dir, "adpcm.avi", "sample_rate=22050 -c:a adpcm_ms -ac 1");
    std::string pcm = make_clip(dir, "pcm.avi", "sample_rate=22050 -c:a pcm_u8 -ac 1");
    struct Case { const char* what; std::vector<std::string> words; const char* err; bool sounds; };
    const Case cases[] = {
        {"MS ADPCM, two passes", {adpcm, "-L2"}, "Audio track not played: MS ADPCM\r\n", false},
        {"PCM at -S10", {pcm, "-L1", "-S10"}, "", false},
        {"PCM at -S15, the file's speed", {pcm, "-L1", "-S15"}, "", true},
    };
    for (const Case& c : cases) {
        Recording r = play(dir, c.words);
        EXPECT_EQ(r.code, 0) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_GE(r.shown.size(), 30u) << c.what;
        bool silent = std::all_of(r.wav.samples.begin(), r.wav.samples.end(), [](int16_t v) { return v == 0; });
        EXPECT_EQ(!silent, c.sounds) << c.what;
    }
}

// A minute at 15 frames a second, 11,025 Hz 16-bit mono: sample n holds n mod 32,000 + 1,
// so the sample playing when a picture first shows tells how far the sound has come
// (in a silence, the sound waits for its next sample).
TEST(FlickaSound, EachPictureShowsWithinAFramePeriodOfItsSound) {
    constexpr int kFrames = 900, kPerFrame = 735, kWrap = 32000;
    avi_writer::AviSpec spec;
    spec.micro_sec_per_frame = 66667;
    spec.video.width = 16;
    spec.video.height = 16;
    spec.video.palette.resize(256);
    for (int i = 0; i < 16; ++i) spec.video.palette[size_t(i)] = {uint8_t(16 * i), 0, 0};
    spec.audio = true;
    for (int k = 0; k < kFrames; ++k) {
        spec.chunks.push_back({"00db", avi_writer::Bytes(256, uint8_t(1 + k % 15))});
        avi_writer::Bytes sound;
        for (int n = k * kPerFrame; n < (k + 1) * kPerFrame; ++n) {
            sound.push_back(uint8_t(n % kWrap + 1));
            sound.push_back(uint8_t((n % kWrap + 1) >> 8));
        }
        spec.chunks.push_back({"01wb", sound, 0});
    }
    avi_writer::Bytes bytes = avi_writer::build(spec).bytes;
    // The writer's audio format is 8-bit mono 11,025 Hz: made 16-bit here.
    auto auds = std::search(bytes.begin(), bytes.end(), "auds", "auds" + 4) - bytes.begin();
    auto strf = std::search(bytes.begin() + auds, bytes.end(), "strf", "strf" + 4) - bytes.begin() + 8;
    avi_writer::put32(bytes, size_t(strf + 8), 11025 * 2);                // nAvgBytesPerSec
    bytes[size_t(strf + 12)] = 2;                                          // nBlockAlign
    bytes[size_t(strf + 14)] = 16;                                         // wBitsPerSample
    test_support::ScratchDir dir;
    avi_writer::write_file(dir / "minute.avi", bytes);

    Recording r = play(dir, {dir / "minute.avi", "-L1"});
    ASSERT_EQ(r.wav.rate, 11025u);
    int picture = 0;
    double worst_ms = 0;
    for (const sound_test::Shown& s : r.shown) {
        int centre = sound_test::centre_sample(dir / "rec/" + s.name);
        ASSERT_GE(centre, 0) << "the index names " << s.name;
        if ((centre >> 4) == 0) continue;  // the screen before the first picture
        size_t at = frame_at(r.wav, s.us);
        while (at < r.wav.frames() && r.wav.samples[at] == 0) ++at;
        ASSERT_LT(at, r.wav.frames());
        // The sound's position, unwrapped near the picture's own.
        long due = long(picture) * kPerFrame, heard = r.wav.samples[at] - 1;
        heard += (due - heard + kWrap / 2) / kWrap * kWrap;
        double off_ms = double(heard - due) * 1000.0 / 11025;
        worst_ms = std::max(worst_ms, std::abs(off_ms));
        EXPECT_LE(std::abs(heard - due), kPerFrame) << "picture " << picture << " at " << s.us << " us";
        ++picture;
    }
    EXPECT_EQ(picture, kFrames);
    RecordProperty("worst_offset_ms", std::to_string(worst_ms));
    std::printf("sync over %d pictures: worst offset %.1f ms\n", picture, worst_ms);
}

}  // namespace
