/*
 * Writes small raw files to disk, plays them on a headless machine with scripted keys, and checks
 * what reaches the text output, the video mode, the DAC and video memory. Some tests go through
 * play_raw, which takes a file from header to final rate line. Others call a single stage of it,
 * and then set the graphics mode themselves first, since nothing else would have done so. Each
 * machine writes to descriptors owned by the test's Playback, so that object is declared before
 * the machine and outlives it.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>
#include "mpeg/adapter/adapter.h"
#include "mpeg/context.h"
#include "mpeg/output/raw_playback.h"
#include "mpeg/player/console.h"
#include "pc/clock.h"
#include "pc/video/video.h"
#include "pc/virtual_pc.h"
#include "tests/support/captured_output.h"

namespace {

std::string temp_name(const char* stem) {
    // mkstemp rewrites the six X's in place, so the name needs a writable array, and a stem long
    // enough to cut them off at 64 bytes would make it fail. The file exists from here on and the
    // caller removes it.
    char name[64];
    std::snprintf(name, sizeof name, "/tmp/%s_XXXXXX", stem);
    int fd = mkstemp(name);
    ::close(fd);
    return name;
}

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// A raw file of `frames` frames, frame k filled with k + 1; palette entry i = (i, 255 - i, i / 2).
std::string raw_file(int width, int height, int frames, bool true_colour = false) {
    std::string path = temp_name("torvo_raw");
    // Width and height are stored high byte first, so 361 becomes 1, 105. Byte 12 is 0 for true
    // colour and 1 when a palette follows.
    std::vector<uint8_t> b = {'m', 'h', 'w', 'a', 'n', 'h', 0, 4, uint8_t(width >> 8), uint8_t(width),
                              uint8_t(height >> 8), uint8_t(height), uint8_t(true_colour ? 0 : 1), 0};
    // The header is filled up to 32 bytes; with the 768 palette bytes the frames start at 800,
    // without them at 32.
    b.resize(32, 0);
    if (!true_colour)
        for (int i = 0; i < 256; ++i) b.insert(b.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
    size_t frame = size_t(width) * size_t(height) * (true_colour ? 3 : 1);
    for (int k = 0; k < frames; ++k) b.insert(b.end(), frame, uint8_t(k + 1));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return path;
}

struct Playback {
    explicit Playback(const std::string& keys) : out(temp_name("torvo_stdout")), err(temp_name("torvo_stderr")) {
        cfg.headless = true;
        cfg.virtual_clock = true;
        cfg.in_fd = -1;
        cfg.hold_output = false;  // read while the machine runs
        cfg.keys = keys;
        // Opened without O_CREAT: temp_name has already made the file.
        out_fd = ::open(out.c_str(), O_WRONLY);
        err_fd = ::open(err.c_str(), O_WRONLY);
        cfg.out_fd = out_fd;
        cfg.err_fd = err_fd;
    }
    ~Playback() {
        ::close(out_fd);
        ::close(err_fd);
        std::remove(out.c_str());
        std::remove(err.c_str());
    }
    pc::MachineConfig cfg;
    std::string out, err;
    int out_fd, err_fd;
};

// Playback loops over the file until Esc, also over a file with no whole frame (reopened
// endlessly); when no key can come any more it ends as if Esc had been pressed.
TEST(RawPlayback, PlaysUntilEscAndReportsTheRate) {
    struct Case { int frames; size_t extra; const char* keys; bool looped; };
    const Case cases[] = {
        {3, 0, "100ms:esc", true},  // seven refreshes: seven frames
        {0, 0, "10ms:esc", false},
        {0, 100, "10ms:esc", false},
        {3, 0, "", false},
    };
    for (const auto& k : cases) {
        std::string file = raw_file(32, 16, k.frames);
        // 100 extra bytes are less than one 32 x 16 frame of 512, so that case has data after the
        // palette but still no frame to show.
        std::ofstream(file, std::ios::binary | std::ios::app) << std::string(k.extra, '\x07');
        Playback p(k.keys);
        pc::VirtualPc m(p.cfg);
        torvo::Context c(m);
        c.settings.adapter = torvo::Adapter::vga;
        torvo::play_raw(c, file.c_str());
        if (k.looped) {
            // The file holds three frames, so a count above 3 proves that playback went past the
            // end and started again.
            EXPECT_GT(c.output.frames_shown, 3u);
        }
        if (k.frames == 0) {
            EXPECT_EQ(c.output.frames_shown, 0u);
        }
        // The match covers the whole output, so a second line, a trailing newline or any other
        // message fails it.
        EXPECT_TRUE(std::regex_match(slurp(p.out), std::regex("[0-9]+\\.[0-9] frames/s"))) << slurp(p.out);
        EXPECT_EQ(m.video().current_mode(), 0x03);
        std::remove(file.c_str());
    }
}

// A true-colour file of odd width on VESA: centred in whole pixels, (640 - 361) / 2 =
// 139, so each pixel's blue, green and red land in that order.
TEST(RawPlayback, OddWidthTrueColourKeepsItsPixels) {
    // Made with no frames because raw_file fills a frame with one value, which could not reveal
    // swapped or shifted colour bytes; the frame appended below has three different ones.
    std::string file = raw_file(361, 16, 0, true);
    std::string frame;
    for (int i = 0; i < 361 * 16; ++i) frame += "\x01\x02\x03";
    std::ofstream(file, std::ios::binary | std::ios::app) << frame;
    Playback p("10ms:esc");
    pc::VirtualPc m(p.cfg);
    torvo::Context c(m);
    c.settings.adapter = torvo::Adapter::vesa;
    c.settings.true_colour = 1;
    // play_raw_file is called directly here, so the buffer for one frame, 361 x 3 bytes by 16
    // lines, has to be sized beforehand.
    c.output.raw_frame_buf.resize(361 * 3 * 16);
    torvo::set_graphics_mode(c, 361, 16);
    torvo::play_raw_file(c, file.c_str(), 361 * 3, 16);
    // A screen line is 640 x 3 = 1920 bytes and the picture starts 232 lines down. Its first pixel
    // is at byte 417; centring in bytes would give (1920 - 1083) / 2 = 418, one byte into a pixel,
    // and rotate the colours.
    const uint8_t* row = m.video().memory() + size_t((480 - 16) / 2) * 1920;
    EXPECT_EQ(row[3 * 139 - 1], 0);
    EXPECT_EQ(row[3 * 139], 1);
    EXPECT_EQ(row[3 * 139 + 1], 2);
    EXPECT_EQ(row[3 * 139 + 2], 3);
    std::remove(file.c_str());
}

TEST(RawPlayback, PaletteGoesToTheDacAsSixBitValues) {
    std::string file = raw_file(32, 16, 1);
    Playback p("");
    pc::VirtualPc m(p.cfg);
    torvo::Context c(m);
    c.settings.adapter = torvo::Adapter::vga;
    torvo::set_graphics_mode(c, 32, 16);
    torvo::load_raw_palette(c, file.c_str());
    // The three components follow different ramps, so a swapped order shows up: entry 100 is (100,
    // 155, 50) in the file and (25, 38, 12) in the DAC.
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(m.video().dac()[size_t(3 * i)], i >> 2) << i;
        ASSERT_EQ(m.video().dac()[size_t(3 * i + 1)], (255 - i) >> 2) << i;
        ASSERT_EQ(m.video().dac()[size_t(3 * i + 2)], (i / 2) >> 2) << i;
    }
    std::remove(file.c_str());
}

TEST(RawPlayback, UnusableHeadersEndWithoutTouchingTheScreen) {
    struct Case { int width, height; bool true_colour; const char* message; };
    // 65535 is the largest size the two-byte fields can hold; in true colour such a frame takes
    // 12884508675 bytes, more than 32 bits can count.
    const Case cases[] = {
        {0, 16, false, "Invalid picture size in raw file\n"},
        {16, 0, true, "Invalid picture size in raw file\n"},
        {65535, 65535, true, "Out of memory\n"},
    };
    for (const auto& k : cases) {
        std::string file = raw_file(k.width, k.height, 0, k.true_colour);
        Playback p("");
        pc::VirtualPc m(p.cfg);
        torvo::Context c(m);
        c.settings.adapter = torvo::Adapter::vga;
        try {
            torvo::play_raw(c, file.c_str());
            // ADD_FAILURE lets the test go on, so the checks below still run and the file is still
            // removed; FAIL would return at once.
            ADD_FAILURE() << k.width << "x" << k.height;
        } catch (const pc::ProgramExit& e) {
            EXPECT_EQ(e.code, 1);
        }
        EXPECT_EQ(slurp(p.err), k.message);
        EXPECT_FALSE(m.video().graphics());
        std::remove(file.c_str());
    }
}

TEST(RawPlayback, MissingFileIsFatal) {
    pc::MachineConfig cfg = test_support::headless();
    pc::VirtualPc m(cfg);
    torvo::Context c(m);
    c.settings.adapter = torvo::Adapter::vga;
    try {
        torvo::play_raw(c, "/nonexistent/file.raw");
        FAIL();
    } catch (const torvo::FatalError& e) {
        EXPECT_EQ(e.message, "Couldn't open input file\n");
    }
}

// The -l delay is a wait on the machine clock of about 4.5 us a count.
TEST(RawPlayback, DelayWaitsOnTheMachineClock) {
    pc::MachineConfig cfg = test_support::headless();
    pc::VirtualPc m(cfg);
    torvo::Context c(m);
    // The low bounds come from 4.5 us a count: 1000 gives 4500, and 65535, the largest count a
    // uint16_t holds, gives 294907.5. A delay of 0 may take at most 50 us.
    for (auto [delay, low, high] : {std::tuple{0, 0, 50}, std::tuple{1000, 4500, 5200}, std::tuple{65535, 294900, 296000}}) {
        uint64_t start = m.clock().now_us();
        torvo::raw_delay(c, uint16_t(delay));
        uint64_t waited = m.clock().now_us() - start;
        EXPECT_GE(waited, uint64_t(low)) << delay;
        EXPECT_LE(waited, uint64_t(high)) << delay;
    }
}

}  // namespace
