#include <gtest/gtest.h>
#include <fcntl.h>
#include "harness.h"
#include "mpeg/output/methods.h"
#include "mpeg/output/output.h"
#include "mpeg/output/raw_writer.h"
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

// A line made in place in the buffer (begin_line, emit_line) goes out as one copied in
// with out_bytes: the same bytes, and the buffer written at the same points, so that a
// disk that fills up does so at the same write.
TEST(RawWriter, LinesMadeInPlaceGoOutAsCopiedOnesDo) {
    const size_t lengths[] = {1000, 2048, torvo::kOutBufSize, torvo::kOutBufSize + 5};
    for (size_t length : lengths) {
        OutputHarness made, copied;
        std::vector<uint8_t> line(length);
        std::vector<size_t> pending_made, pending_copied;
        for (int k = 0; k < 150; ++k) {
            for (size_t i = 0; i < length; ++i) line[i] = uint8_t(i * 7 + k);
            // Now and then a line converted elsewhere (a line ahead) comes between them.
            if (k % 10 == 5) torvo::emit_line(made.c, line.data(), length, k);
            uint8_t* room = torvo::begin_line(made.c, length);
            std::copy(line.begin(), line.end(), room);
            torvo::emit_line(made.c, room, length, k);
            if (k % 10 == 5) torvo::out_bytes(copied.c, line.data(), length);
            torvo::out_bytes(copied.c, line.data(), length);
            pending_made.push_back(made.c.output.out_buf.size());
            pending_copied.push_back(copied.c.output.out_buf.size());
        }
        EXPECT_EQ(pending_made, pending_copied) << length;
        EXPECT_EQ(made.bytes(), copied.bytes()) << length;
    }
}

// A run that ends while a line is being made in the buffer (a Ctrl-Break) keeps the
// header and the whole frames before it: the line's room holds no picture yet.
TEST(RawWriter, ALineBegunAndNotMadeStaysOutOfTheFile) {
    struct Case { int lines_a_frame; size_t frames_kept; };
    for (const Case k : {Case{1, 1}, Case{2, 0}}) {
        OutputHarness h;
        h.c.settings.dither = torvo::Dither::truecolor;
        h.c.stream.stream_params.horizontal_size = 4;  // lines of 12 bytes
        h.c.stream.stream_params.vertical_size = int16_t(k.lines_a_frame);
        torvo::write_raw_header(h.c, 4, uint16_t(k.lines_a_frame), true);
        uint8_t* first = torvo::begin_line(h.c, 12);
        std::fill(first, first + 12, uint8_t(0x11));
        torvo::emit_line(h.c, first, 12, 0);
        uint8_t* second = torvo::begin_line(h.c, 12);
        std::fill(second, second + 12, uint8_t(0x22));  // not yet handed to emit_line
        torvo::close_raw_file_at_whole_frame(h.c);
        std::ifstream f(h.path, std::ios::binary);
        std::vector<uint8_t> file{std::istreambuf_iterator<char>(f), {}};
        const size_t frame = 12 * size_t(k.lines_a_frame);
        ASSERT_EQ(file.size(), 32 + k.frames_kept * frame) << k.lines_a_frame;
        EXPECT_EQ(std::vector<uint8_t>(file.begin() + 32, file.end()), std::vector<uint8_t>(k.frames_kept * frame, 0x11));
    }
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
