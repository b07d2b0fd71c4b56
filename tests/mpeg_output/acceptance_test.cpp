// TORVO on every adapter as a user runs it: pcrun with the recorder, each shown picture
// against the raw file the same run wrote, placed where the centring puts it. The chipsets'
// bank switching runs for real here, so a wrong bank or window shows as a wrong picture.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "tests/support/scratch_dir.h"

namespace {

std::string contents(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// One screen as the recorder wrote it (P6, maxval 255).
struct Screen {
    int width = 0, height = 0;
    std::string rgb;
};

Screen load_screen(const std::string& path) {
    std::string d = contents(path);
    Screen s;
    int maxval = 0, at = 0;
    if (std::sscanf(d.c_str(), "P6 %d %d %d%n", &s.width, &s.height, &maxval, &at) == 3) s.rgb = d.substr(size_t(at) + 1);
    return s;
}

// The recorded screens that hold a picture: a freshly set mode shows one colour only.
std::vector<Screen> pictures_shown(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).ends_with(".ppm")) names.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::vector<Screen> shown;
    for (const auto& n : names) {
        Screen s = load_screen(n);
        if (s.rgb.size() > 3 && s.rgb.find_first_not_of(s.rgb.substr(0, 3)) != std::string::npos) shown.push_back(s);
    }
    return shown;
}

// Picture k of a raw file drawn on a blank screen of the given size with its top-left
// pixel at (x0, y0); palette entries go through the 6-bit DAC as the screen shows them.
std::string expected_screen(const std::string& raw, int k, int w, int h, int x0, int y0) {
    auto byte = [&](size_t i) { return uint8_t(raw[i]); };
    int pw = byte(8) << 8 | byte(9), ph = byte(10) << 8 | byte(11);
    bool rgb = byte(12) == 0;
    size_t first = rgb ? 32 : 800, bpp = rgb ? 3 : 1;
    size_t frame = first + size_t(k) * size_t(pw) * size_t(ph) * bpp;
    auto dac = [&](int index, int c) {
        int v = byte(32 + size_t(3 * index + c)) >> 2;
        return char(v << 2 | v >> 4);
    };
    std::string out;
    for (int i = 0; i < w * h; ++i)
        for (int c = 0; c < 3; ++c) out += rgb ? '\0' : dac(0, c);  // mode set: memory 0
    for (int y = std::max(0, y0); y < std::min(h, y0 + ph); ++y) {
        for (int x = std::max(0, x0); x < std::min(w, x0 + pw); ++x) {
            size_t p = frame + (size_t(y - y0) * size_t(pw) + size_t(x - x0)) * bpp;
            char* o = &out[(size_t(y) * size_t(w) + size_t(x)) * 3];
            for (int c = 0; c < 3; ++c) o[c] = rgb ? char(byte(p + 2 - size_t(c))) : dac(byte(p), c);
        }
    }
    return out;
}

struct Case {
    const char* stream;  // under tests/
    int adapter;
    const char* options;
    int screen_w, screen_h;
};

class OnEveryAdapter : public ::testing::TestWithParam<Case> {};

TEST_P(OnEveryAdapter, EachPictureLandsCentredAsTheRawFileHoldsIt) {
    const Case& k = GetParam();
    test_support::ScratchDir scratch("torvo_accept");
    const std::string& dir = scratch.path;
    std::string raw = dir + "/out.raw";
    std::string cmd = std::string(PCRUN) + " --headless --clock virtual --record " + dir + " -- torvo -s" +
                      std::to_string(k.adapter) + " " + k.options + " " + FIXTURES + "/../../" + k.stream + " " +
                      raw + " >" + dir + "/stdout 2>" + dir + "/stderr";
    int status = std::system(cmd.c_str());
    std::string file = contents(raw);
    std::string err = contents(dir + "/stderr");
    std::vector<Screen> shown = pictures_shown(dir);

    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
    EXPECT_EQ(err, "");
    ASSERT_GT(file.size(), 32u);
    int pw = uint8_t(file[8]) << 8 | uint8_t(file[9]), ph = uint8_t(file[10]) << 8 | uint8_t(file[11]);
    size_t frame = size_t(pw) * size_t(ph) * (file[12] == 0 ? 3 : 1);
    size_t pictures = (file.size() - (file[12] == 0 ? 32 : 800)) / frame;
    ASSERT_GE(pictures, 5u);
    ASSERT_EQ(shown.size(), pictures);
    int x0 = (k.screen_w - pw) / 2, y0 = (k.screen_h - ph) / 2;  // toward zero: a cut is even
    for (size_t i = 0; i < pictures; ++i) {
        ASSERT_EQ(shown[i].width, k.screen_w);
        ASSERT_EQ(shown[i].height, k.screen_h);
        EXPECT_TRUE(shown[i].rgb == expected_screen(file, int(i), k.screen_w, k.screen_h, x0, y0)) << "picture " << i;
    }
}

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const char* stream : {"mpeg_output/fixtures/ipbbp.m1v", "fixtures/mpeg_decode/ff_odd_200x150.m1v"}) {
        for (int adapter = 0; adapter <= 10; ++adapter) {
            int w = adapter == 0 ? 320 : 640, h = adapter == 0 ? 200 : 480;
            all.push_back({stream, adapter, "", w, h});
            all.push_back({stream, adapter, "-b", w, h});
        }
        all.push_back({stream, 0, "-d4", 320, 200});
        all.push_back({stream, 1, "-d4", 640, 480});
        all.push_back({stream, 1, "-d4 -b", 640, 480});
        all.push_back({stream, 3, "-d1 -p0", 640, 480});
        all.push_back({stream, 9, "-d2", 640, 480});
        all.push_back({stream, 6, "-d3", 640, 480});
    }
    return all;
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    std::string n = std::string(info.param.stream).find("odd") != std::string::npos ? "odd" : "ipbbp";
    n += "_s" + std::to_string(info.param.adapter);
    for (const char* o = info.param.options; *o; ++o)
        if (std::isalnum(static_cast<unsigned char>(*o))) n += *o;
    return n;
}

INSTANTIATE_TEST_SUITE_P(Adapters, OnEveryAdapter, ::testing::ValuesIn(cases()), case_name);

}  // namespace
