// TORVO run by pcrun as a person would see it: the recorded screen against the raw file
// of the same run, and raw playback with its keys.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>
#include "mpeg/torvo.h"
#include "pc/clock.h"
#include "pc/virtual_pc.h"
#include "tests/support/captured_output.h"
#include "tests/support/scratch_dir.h"

namespace {

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

using TempDir = test_support::ScratchDir;

struct RunResult {
    int code;
    std::string out;
};

RunResult pcrun(const TempDir& dir, const std::string& args) {
    std::string out = dir.path + "/stdout";
    std::string cmd = std::string(PCRUN) + " --headless --clock virtual " + args + " >" + out + " 2>" + dir.path + "/stderr";
    int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out)};
}

struct Image {
    int width = 0, height = 0;
    std::string rgb;
    bool operator==(const Image&) const = default;
    bool flat() const { return rgb.find_first_not_of(rgb.substr(0, 3)) == std::string::npos || rgb.empty(); }
};

Image read_ppm(const std::string& path) {
    std::string d = slurp(path);
    Image im;
    int maxval = 0, used = 0;
    if (std::sscanf(d.c_str(), "P6 %d %d %d%n", &im.width, &im.height, &maxval, &used) != 3) return im;
    im.rgb = d.substr(size_t(used) + 1);
    return im;
}

// The recorded frames in order, with the flat screens (fresh mode, cleared) and
// repeats of the frame before dropped.
std::vector<Image> recorded(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).ends_with(".ppm")) names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::vector<Image> frames;
    for (const auto& n : names) {
        Image im = read_ppm(dir + "/" + n);
        if (im.flat() || (!frames.empty() && frames.back() == im)) continue;
        frames.push_back(im);
    }
    return frames;
}

struct RawFile {
    explicit RawFile(const std::string& path) : bytes(slurp(path)) {
        auto b = [&](size_t i) { return uint8_t(bytes[i]); };
        width = b(8) << 8 | b(9);
        height = b(10) << 8 | b(11);
        true_colour = b(12) == 0;
        header = true_colour ? 32 : 800;
        frame = size_t(width) * size_t(height) * (true_colour ? 3 : 1);
        frames = int((bytes.size() - header) / frame);
    }
    uint8_t at(size_t i) const { return uint8_t(bytes[i]); }
    // Frame k as the screen shows it: the picture's top-left pixel at (x0, y0) of a
    // width x height screen (negative: cut), 8-bit through the 6-bit DAC.
    Image render(int k, int screen_w, int screen_h, int x0, int y0) const {
        Image im{screen_w, screen_h, std::string(size_t(screen_w) * size_t(screen_h) * 3, '\0')};
        size_t base = header + size_t(k) * frame;
        for (int sy = 0; sy < screen_h; ++sy) {
            for (int sx = 0; sx < screen_w; ++sx) {
                int px = sx - x0, py = sy - y0;
                if (px < 0 || py < 0 || px >= width || py >= height) continue;
                char* o = &im.rgb[(size_t(sy) * size_t(screen_w) + size_t(sx)) * 3];
                if (true_colour) {
                    size_t p = base + (size_t(py) * size_t(width) + size_t(px)) * 3;
                    o[0] = char(at(p + 2));
                    o[1] = char(at(p + 1));
                    o[2] = char(at(p));
                } else {
                    int index = at(base + size_t(py) * size_t(width) + size_t(px));
                    for (int c = 0; c < 3; ++c) {
                        int v = at(32 + size_t(3 * index + c)) >> 2;
                        o[c] = char((v << 2) | (v >> 4));
                    }
                }
            }
        }
        return im;
    }
    std::string bytes;
    int width, height, frames;
    bool true_colour;
    size_t header, frame;
};

const std::string kStream = std::string(FIXTURES) + "/ipbbp.m1v";

// Coded I P B B P: the screen shows I B B P P, each picture as the raw file of the same
// run holds it (VGA 320x200 shows the middle of the 352x240 picture).
TEST(EndToEnd, ScreenShowsThePicturesInDisplayOrder) {
    TempDir dir;
    std::string raw = dir.path + "/out.raw";
    RunResult r = pcrun(dir, "--record " + dir.path + " -- torvo -s0 " + kStream + " " + raw);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    RawFile file(raw);
    ASSERT_EQ(file.frames, 5);
    auto frames = recorded(dir.path);
    ASSERT_EQ(frames.size(), 5u);
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(frames[size_t(k)] == file.render(k, 320, 200, -16, -20)) << "picture " << k;
}

TEST(EndToEnd, TrueColourOnVesa) {
    TempDir dir;
    std::string raw = dir.path + "/out.raw";
    RunResult r = pcrun(dir, "--record " + dir.path + " -- torvo -s1 -d4 " + kStream + " " + raw);
    ASSERT_EQ(r.code, 0);
    RawFile file(raw);
    ASSERT_TRUE(file.true_colour);
    ASSERT_EQ(file.frames, 5);
    auto frames = recorded(dir.path);
    ASSERT_EQ(frames.size(), 5u);
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(frames[size_t(k)] == file.render(k, 640, 480, 144, 120)) << "picture " << k;
}

// /dev/null as the raw file is the DOS NUL device: the lines for it are not made, and
// the run is otherwise that of a run to a file, to the screen, messages and exit status,
// also on a stream cut inside a picture and on every thread count.
TEST(EndToEnd, TheNulDeviceGetsTheRunAFileGets) {
    TempDir dir;
    const std::string cut = dir.path + "/cut.m1v";
    {
        std::string whole = slurp(kStream);
        std::ofstream(cut, std::ios::binary) << whole.substr(0, whole.size() * 2 / 3);
    }
    const std::string raw = dir.path + "/out.raw";
    for (const std::string& stream : {kStream, cut}) {
        for (const char* args : {"--threads 1 -- torvo -d0", "-- torvo -d1", "-- torvo -d3", "--threads 1 -- torvo -d4",
                                 "-- torvo -d4", "--threads 1 --record " /* dir */}) {
            std::string a = args;
            const bool screen = a.ends_with("--record ");
            if (screen) a += dir.path + "/shots -- torvo -s0";
            SCOPED_TRACE(a + " " + stream);
            std::filesystem::remove_all(dir.path + "/shots");
            std::filesystem::create_directory(dir.path + "/shots");
            RunResult to_file = pcrun(dir, a + " " + stream + " " + raw);
            std::string file_err = slurp(dir.path + "/stderr");
            auto file_frames = recorded(dir.path + "/shots");
            std::filesystem::remove_all(dir.path + "/shots");
            std::filesystem::create_directory(dir.path + "/shots");
            RunResult to_nul = pcrun(dir, a + " " + stream + " /dev/null");
            EXPECT_EQ(to_nul.code, to_file.code);
            EXPECT_EQ(to_nul.out, to_file.out);
            EXPECT_EQ(slurp(dir.path + "/stderr"), file_err);
            if (screen) {
                if (stream == kStream) {
                    EXPECT_EQ(file_frames.size(), 5u);
                }
                EXPECT_TRUE(recorded(dir.path + "/shots") == file_frames);
            }
        }
    }
}

// Played back (-l1000: about 4.5 ms a frame) from a paused start: each letter shows one
// more frame, Space the frame before (the first frame again at the start), Enter plays
// on, Esc ends with the rate. A step into the end of the file shows nothing; the next
// one shows the first frame.
TEST(EndToEnd, RawPlaybackKeys) {
    TempDir dir;
    std::string raw = dir.path + "/out.raw";
    ASSERT_EQ(pcrun(dir, "-- torvo -q " + kStream + " " + raw).code, 0);
    RawFile file(raw);
    ASSERT_EQ(file.frames, 5);
    struct Case { const char* keys; std::vector<int> shown; bool plays_on; };
    const Case cases[] = {
        // a: 0, a: 1, a: 2, space: 1, space: 0, space, space: 0 again (no change), x: 1,
        // enter: 2, 3, 4, 0, ... until Esc.
        {"0ms:a,100ms:a,200ms:a,300ms:space,400ms:space,500ms:space,600ms:space,700ms:x,800ms:enter,830ms:esc",
         {0, 1, 2, 1, 0, 1, 2}, true},
        // Five steps show the five frames, the sixth meets the end of the file, the
        // seventh shows the first frame.
        {"0ms:a,50ms:a,100ms:a,150ms:a,200ms:a,250ms:b,300ms:c,350ms:space,400ms:esc", {0, 1, 2, 3, 4, 0}, false},
    };
    for (const auto& k : cases) {
        TempDir rec;
        RunResult r = pcrun(dir, "--record " + rec.path + " --keys " + k.keys + " -- torvo -l1000 " + raw);
        ASSERT_EQ(r.code, 0) << k.keys;
        EXPECT_TRUE(std::regex_match(r.out, std::regex("[0-9]+\\.[0-9] frames/s"))) << r.out;

        // Which frame of the file each recorded screen shows (the top-left 320x200).
        std::vector<int> shown;
        for (const auto& im : recorded(rec.path)) {
            int found = -1;
            for (int f = 0; f < file.frames; ++f)
                if (im == file.render(f, 320, 200, 0, 0)) found = f;
            shown.push_back(found);
        }
        if (!k.plays_on) {
            EXPECT_EQ(shown, k.shown) << k.keys;
            continue;
        }
        ASSERT_GE(shown.size(), k.shown.size() + 1) << k.keys;
        EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + long(k.shown.size())), k.shown) << k.keys;
        for (size_t i = k.shown.size(); i < shown.size(); ++i) EXPECT_EQ(shown[i], (shown[i - 1] + 1) % 5) << i;
    }
}

// On screen the 25 pictures/s of the stream are kept (5 pictures: at least 4 periods of
// 40 ms on the machine clock); a raw file alone is written at full speed.
TEST(EndToEnd, ScreenKeepsToThePictureRate) {
    TempDir dir;
    std::string raw = dir.path + "/out.raw";
    struct Case { std::vector<std::string> args; bool paced; };
    const Case cases[] = {
        {{"torvo", "-s0", kStream}, true},
        {{"torvo", "-q", kStream, raw}, false},
    };
    for (const auto& k : cases) {
        pc::MachineConfig cfg = test_support::headless();
        cfg.in_fd = -1;
        pc::VirtualPc m(cfg);
        std::vector<char*> argv;
        for (const auto& a : k.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ASSERT_EQ(torvo::run(int(k.args.size()), argv.data(), m), 0);
        uint64_t elapsed = m.clock().peek_us();
        if (k.paced) EXPECT_GE(elapsed, 4u * 40000u);
        else EXPECT_LT(elapsed, 40000u);
    }
}

}  // namespace

// Playback reopens its file and seeks in it, so a raw file given as a pipe cannot be
// played: it is refused as an input that cannot be opened, not read from the wrong place
// (which once passed stray frame bytes off as a header and said "Out of memory"), and a
// named pipe is refused before it is reopened (which waited for ever for a new writer).
TEST(EndToEnd, RawFileFromAPipeIsRefusedClearly) {
    TempDir dir;
    std::string raw = dir.path + "/pictures.raw";
    ASSERT_EQ(pcrun(dir, std::string("-- torvo -q ") + kStream + " " + raw).code, 0);
    const std::string fifo = dir.path + "/named.raw";
    for (const std::string& input : {"<(cat " + raw + ")", fifo}) {
        SCOPED_TRACE(input);
        std::string writer;
        if (input == fifo) {
            ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
            writer = "cat " + raw + " >" + fifo + " 2>/dev/null & ";
        }
        std::string cmd = "bash -c '" + writer + "timeout 60 " + PCRUN + " --headless --clock virtual -- torvo " +
                          input + " </dev/null >/dev/null 2>" + dir.path + "/stderr; s=$?; wait; exit $s'";
        int status = std::system(cmd.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
        EXPECT_EQ(slurp(dir.path + "/stderr"), "Couldn't open input file\n");
    }
}
