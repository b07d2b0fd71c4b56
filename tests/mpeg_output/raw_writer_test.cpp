#include <gtest/gtest.h>
#include <fcntl.h>
#include "harness.h"
#include "mpeg/output/output.h"
#include "mpeg/player/console.h"
#include "pc/virtual_pc.h"

namespace {

using torvo_test::OutputHarness;

TEST(RawWriter, HeaderOfEightBitAndTrueColourFiles) {
    for (bool true_colour : {false, true}) {
        OutputHarness h;
        torvo::write_raw_header(h.c, 352, 240, true_colour);
        std::vector<uint8_t> want = {'m', 'h', 'w', 'a', 'n', 'h', 0x00, 0x04, 0x01, 0x60, 0x00, 0xF0,
                                     uint8_t(true_colour ? 0x00 : 0x01), 0x00};
        want.resize(32, 0);
        EXPECT_EQ(h.bytes(), want) << "true colour " << true_colour;
    }
}

TEST(RawWriter, BytesArriveInOrderAcrossBufferFlushes) {
    OutputHarness h;
    std::vector<uint8_t> data(torvo::kOutBufSize * 2 + 123);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
    torvo::out_bytes(h.c, data.data(), 1000);
    for (size_t i = 1000; i < 1010; ++i) torvo::out_byte(h.c, data[i]);
    torvo::out_bytes(h.c, data.data() + 1010, data.size() - 1010);
    EXPECT_EQ(h.bytes(), data);
}

// Frame size 84480 (352x240), header 800: the remainder of a partial frame is 40h.
TEST(RawWriter, PadToFrameCompletesOnlyPartialFrames) {
    struct Case { uint32_t picture_bytes; uint32_t want_total; };
    const Case cases[] = {
        {0, 800},                 // nothing output yet (the first picture)
        {84480, 800 + 84480},     // whole frame: nothing added
        {5 * 352 * 16, 800 + 84480},
        {84480 + 1, 800 + 2 * 84480},
    };
    for (const auto& k : cases) {
        OutputHarness h;
        std::vector<uint8_t> head(800, 0x11), pic(k.picture_bytes, 0x22);
        torvo::out_bytes(h.c, head.data(), head.size());
        torvo::out_bytes(h.c, pic.data(), pic.size());
        torvo::pad_to_frame(h.c, 84480, 800);
        auto b = h.bytes();
        ASSERT_EQ(b.size(), k.want_total) << k.picture_bytes;
        for (size_t i = 800 + k.picture_bytes; i < b.size(); ++i) ASSERT_EQ(b[i], 0x40) << i;
    }
}

TEST(RawWriter, FailedWriteIsFatalAndNamesTheFile) {
    OutputHarness h;
    h.c.settings.output_name = "/dev/full";
    h.c.output.raw_file = int32_t(h.machine.dos().open("/dev/full", 1).value);
    std::vector<uint8_t> data(torvo::kOutBufSize, 1);
    try {
        torvo::out_bytes(h.c, data.data(), data.size());
        FAIL() << "write to a full device was not reported";
    } catch (const torvo::FatalError& e) {
        EXPECT_EQ(e.message, "Couldn't write /dev/full\n");
    }
}

TEST(RawWriter, PictureOfNoPixelsIsFatal) {
    OutputHarness h;
    for (auto [w, hgt] : {std::pair{0, 240}, std::pair{352, 0}}) {
        try {
            torvo::raw_frame_size(h.c, w, hgt, false);
            FAIL() << w << "x" << hgt;
        } catch (const torvo::FatalError& e) {
            EXPECT_EQ(e.message, "Invalid picture size " + std::to_string(w) + "x" + std::to_string(hgt) + "\n");
        }
    }
}

TEST(RawWriter, CloseWritesWhatIsLeftAndCountsBytesOnADevice) {
    pc::MachineConfig cfg = OutputHarness::config();
    pc::VirtualPc m(cfg);
    torvo::Context c(m);
    c.settings.output_name = "/dev/null";
    c.output.raw_file = int32_t(m.dos().create("/dev/null").value);
    torvo::write_raw_header(c, 16, 16, false);
    std::vector<uint8_t> pic(100, 3);
    torvo::out_bytes(c, pic.data(), pic.size());
    torvo::pad_to_frame(c, 256, 32);  // counted, not asked of the device
    torvo::close_output(c);
    EXPECT_EQ(c.output.bytes_written, 32u + 256u);
    EXPECT_EQ(c.output.raw_file, -1);
}

}  // namespace
