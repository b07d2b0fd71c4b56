// The recorder: a PPM of the visible screen through the DAC each time the display
// changed and the program polls, and the snapshot of the last one.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include "pc/video/video.h"
#include "tests/pc_video/bios.h"
#include "pc/virtual_pc.h"
#include "tests/support/scratch_dir.h"

using namespace pcvideo_test;
namespace fs = std::filesystem;

namespace {

struct Ppm {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

Ppm read_ppm(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    Ppm p;
    std::string magic;
    int maxval = 0;
    in >> magic >> p.width >> p.height >> maxval;
    // Exactly one whitespace byte ends the header. Skipping more could eat pixels whose value
    // happens to be that of a space or newline, 20h or 0Ah.
    in.get();
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(maxval, 255);
    p.rgb.resize(size_t(p.width) * p.height * 3);
    in.read(reinterpret_cast<char*>(p.rgb.data()), std::streamsize(p.rgb.size()));
    // A short file leaves gcount below the size asked for; the missing pixels, zero after the
    // resize, would not show it by themselves.
    EXPECT_EQ(size_t(in.gcount()), p.rgb.size()) << path;
    return p;
}

// Each test runs a machine on config(), which records into frames and writes last.ppm in a scratch
// directory, then reads the files back. The inner blocks end the machine before its files are
// read.
class Recorder : public ::testing::Test {
protected:
    pc::MachineConfig config() {
        pc::MachineConfig c = quiet_config();
        c.record_dir = (dir / "frames").string();
        c.snapshot = (dir / "last.ppm").string();
        return c;
    }
    std::vector<fs::path> frames() {
        std::vector<fs::path> out;
        if (!fs::exists(dir / "frames")) return out;
        for (auto& e : fs::directory_iterator(dir / "frames"))
            if (e.path().extension() == ".ppm") out.push_back(e.path());
        // Directory order is unspecified; the zero-padded names make sorted order the recording
        // order.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Asks for the keyboard status with AH = 01h, a poll at which the recorder takes a changed
    // screen.
    static void poll(pc::VirtualPc& m) {
        pc::Regs r;
        r.ah = 0x01;
        m.int16(r);
    }
    test_support::ScratchDir scratch{"pcvideo_rec"};
    // Must stay below scratch, since members are initialised in declaration order and this copies
    // its path.
    fs::path dir = scratch.path;
};

// Widens a 6-bit DAC value to 8 bits by repeating its top two bits at the bottom, so 0 stays 0, 32
// becomes 130 and 63 becomes 255, not 252.
uint8_t expand(uint8_t v) { return uint8_t((v << 2) | (v >> 4)); }

// A DAC whose every entry differs: red i/4, green 63 - i/4, blue i % 64.
void load_test_palette(pc::VirtualPc& m) {
    uint8_t* t = m.far_ptr(0x0600, 0);
    for (int i = 0; i < 256; ++i) {
        t[3 * i] = uint8_t(i / 4);
        t[3 * i + 1] = uint8_t(63 - i / 4);
        t[3 * i + 2] = uint8_t(i % 64);
    }
    int10(m, 0x1012, 0, 256, 0, 0x0600);
}

// Recomputes each pixel's colour from its index with the formula of load_test_palette, which must
// have run. i / 4 fixes the upper six bits of the index and i % 64 the lower six, so a wrong index
// cannot pass.
void expect_indexed(const Ppm& p, int width, int height, const std::function<uint8_t(int, int)>& index) {
    ASSERT_EQ(p.width, width);
    ASSERT_EQ(p.height, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int i = index(x, y);
            const uint8_t* px = p.rgb.data() + 3 * (size_t(y) * width + x);
            ASSERT_EQ(px[0], expand(uint8_t(i / 4))) << x << "," << y;
            ASSERT_EQ(px[1], expand(uint8_t(63 - i / 4))) << x << "," << y;
            ASSERT_EQ(px[2], expand(uint8_t(i % 64))) << x << "," << y;
        }
}

TEST_F(Recorder, Mode13hThroughTheDac) {
    auto pattern = [](int x, int y) { return uint8_t(x ^ (y * 5)); };
    {
        pc::VirtualPc m(config());
        int10(m, 0x0013);
        load_test_palette(m);
        uint8_t* screen = m.far_ptr(0xA000, 0);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) screen[y * 320 + x] = pattern(x, y);
        poll(m);
        poll(m);  // unchanged: no second frame
        EXPECT_EQ(m.video().frames_recorded(), 1);
        screen[0] = 1;
        m.in8(0x3DA);  // a retrace read takes the change
        EXPECT_EQ(m.video().frames_recorded(), 2);
        // Nothing has changed since the second frame, so shutdown adds none and two files are
        // expected.
        m.shutdown();
    }
    auto files = frames();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].filename(), "000000.ppm");
    EXPECT_EQ(files[1].filename(), "000001.ppm");
    expect_indexed(read_ppm(files[0]), 320, 200, pattern);
    // The snapshot shows the later change: pixel 0 is 1 where the pattern gives 0.
    expect_indexed(read_ppm(dir / "last.ppm"), 320, 200,
                   [&](int x, int y) { return x == 0 && y == 0 ? uint8_t(1) : pattern(x, y); });
}

TEST_F(Recorder, Mode101hWrittenThroughTheBanks) {
    auto pattern = [](int x, int y) { return uint8_t(x + 3 * y); };
    {
        pc::VirtualPc m(config());
        int10(m, 0x4F02, 0x0101);
        load_test_palette(m);
        // 307200 bytes need five banks; the last one ends after 45056 bytes.
        for (uint32_t bank = 0; bank < 5; ++bank) {
            int10(m, 0x4F05, 0, 0, uint16_t(bank));
            uint8_t* window = m.far_ptr(0xA000, 0);
            for (uint32_t i = 0; i < 0x10000; ++i) {
                uint32_t linear = bank * 0x10000 + i;
                if (linear >= 640 * 480) break;
                window[i] = pattern(int(linear % 640), int(linear / 640));
            }
        }
        poll(m);
        EXPECT_EQ(m.video().frames_recorded(), 1) << "bank switches take no frame";
    }
    auto files = frames();
    ASSERT_EQ(files.size(), 1u);
    expect_indexed(read_ppm(files[0]), 640, 480, pattern);
}

TEST_F(Recorder, Mode112hShowsBgrDirectly) {
    {
        pc::VirtualPc m(config());
        int10(m, 0x4F02, 0x0112);
        // 640 pixels of 3 bytes make 1920 a line and 921600 in all, so 15 banks are needed, the
        // last holding 4096 bytes.
        for (uint32_t bank = 0; bank < 15; ++bank) {
            int10(m, 0x4F05, 0, 0, uint16_t(bank));
            uint8_t* window = m.far_ptr(0xA000, 0);
            for (uint32_t i = 0; i < 0x10000; ++i) {
                uint32_t linear = bank * 0x10000 + i;
                if (linear >= 1920 * 480) break;
                uint32_t x = linear % 1920 / 3, y = linear / 1920;
                uint8_t bgr[3] = {uint8_t(x), uint8_t(y), uint8_t(x ^ y)};
                // 65536 is not a multiple of 3, so pixels straddle banks and the colour byte must
                // be chosen by the linear offset, not by i.
                window[i] = bgr[linear % 3];
            }
        }
        m.shutdown();  // the end takes the frame
    }
    auto files = frames();
    ASSERT_EQ(files.size(), 1u);
    Ppm p = read_ppm(files[0]);
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint8_t* px = p.rgb.data() + 3 * (size_t(y) * 640 + x);
            // The file is red first while memory is blue first, and the bytes pass unscaled,
            // without expand.
            ASSERT_EQ(px[0], uint8_t(x ^ y));
            ASSERT_EQ(px[1], uint8_t(y));
            ASSERT_EQ(px[2], uint8_t(x));
        }
}

TEST_F(Recorder, ModeChangeTakesThePendingFrameAndTextTakesNone) {
    {
        pc::VirtualPc m(config());
        poll(m);  // text mode: nothing
        int10(m, 0x0013);
        int10(m, 0x1010, 5, 0x0000, 0x3F00);  // entry 5 pure red
        std::memset(m.far_ptr(0xA000, 0), 5, 64000);
        int10(m, 0x0003);  // no poll in between: the mode change takes it
        // The machine is in text mode again, so neither this poll nor the shutdown adds a second
        // file.
        poll(m);
        m.shutdown();
    }
    auto files = frames();
    ASSERT_EQ(files.size(), 1u);
    Ppm p = read_ppm(files[0]);
    EXPECT_EQ(p.rgb[0], 255);
    EXPECT_EQ(p.rgb[1], 0);
    EXPECT_EQ(read_ppm(dir / "last.ppm").rgb, p.rgb);
}

TEST_F(Recorder, RefreshOffTakesNoBlankFrame) {
    {
        pc::VirtualPc m(config());
        int10(m, 0x0013);
        int10(m, 0x1010, 5, 0x0000, 0x3F00);
        std::memset(m.far_ptr(0xA000, 0), 5, 64000);
        int10(m, 0x1201, 0x0036);  // the picture is what was last shown
        // The erased memory must reach neither a frame nor the snapshot, though a poll, a mode
        // change and a shutdown follow.
        std::memset(m.far_ptr(0xA000, 0), 0, 64000);
        poll(m);
        int10(m, 0x0003);
        m.shutdown();
    }
    EXPECT_EQ(frames().size(), 1u);
    EXPECT_EQ(read_ppm(dir / "last.ppm").rgb[0], 255);
}

TEST_F(Recorder, SnapshotWithoutRecording) {
    {
        pc::MachineConfig c = config();
        // An empty record_dir turns off the numbered frames only; the snapshot is still written.
        c.record_dir.clear();
        pc::VirtualPc m(c);
        int10(m, 0x0013);
        int10(m, 0x1010, 1, 0x003F, 0x0000);  // blue (CL)
        std::memset(m.far_ptr(0xA000, 0), 1, 64000);
        poll(m);
        m.shutdown();
    }
    EXPECT_TRUE(frames().empty());
    Ppm p = read_ppm(dir / "last.ppm");
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.rgb[2], 255);
}

}  // namespace
