// Every committed peer-encoded stream against ffmpeg's decode of it (made by
// tests/fixtures/mpeg_decode/make_streams.sh): the same pictures in the same order,
// each within 40 dB PSNR of the reference and 45 dB on average.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include "mpeg/torvo.h"
#include "pc/virtual_pc.h"
#include "tests/mpeg_decode/decode_harness.h"

namespace {

const char* const kStreams[] = {
    "ff_ibbp_176x144",    "ff_odd_200x150",   "ff_matrix_160x120", "ff_escape_i_128x96",
    "ff_p_720x576",       "m2e_ibbp_176x144", "m2e_ibp_200x152",
};

class Peer : public ::testing::TestWithParam<const char*> {
protected:
    std::string base() const { return std::string(MPEG_DECODE_FIXTURES) + "/" + GetParam(); }

    // pictures: frame after frame of size bytes each.
    void compare(const uint8_t* pictures, size_t count, size_t size, const char* how) {
        auto reference = decode_test::read_gzip(base() + ".y.gz");
        ASSERT_FALSE(reference.empty());
        ASSERT_GT(size, 0u);
        ASSERT_EQ(reference.size() % size, 0u);
        ASSERT_EQ(count, reference.size() / size);
        double total = 0, lowest = 99;
        for (size_t k = 0; k < count; ++k) {
            double db = decode_test::psnr(pictures + k * size, reference.data() + k * size, size);
            EXPECT_GE(db, 40.0) << "picture " << k;
            total += db;
            lowest = std::min(lowest, db);
        }
        double mean = total / double(count);
        EXPECT_GE(mean, 45.0);
        std::printf("%s (%s): %zu pictures, lowest %.1f dB, mean %.1f dB\n", GetParam(), how, count,
                    lowest, mean);
    }
};

TEST_P(Peer, DecodedLumaMatchesTheReference) {
    auto stream = decode_test::read_file(base() + ".m1v");
    ASSERT_FALSE(stream.empty());
    decode_test::DecodeOptions quiet;
    quiet.quiet = 1;
    auto run = decode_test::decode_stream(stream, quiet);
    ASSERT_FALSE(run.fatal) << run.fatal_message;
    const size_t size = size_t(run.width) * size_t(run.height);
    std::vector<uint8_t> all;
    for (const auto& p : run.pictures) all.insert(all.end(), p.begin(), p.end());
    compare(all.data(), run.pictures.size(), size, "in-process");
}

// The whole program: torvo -d3 writes a grayscale raw file, whose frames are the luma.
TEST_P(Peer, GrayscaleRawFileMatchesTheReference) {
    torvo_test::Console console;
    pc::VirtualPc machine(console.config());
    std::string in = base() + ".m1v";
    std::string out = torvo_test::temp_path("torvo_gray");
    std::vector<std::string> words = {"torvo", "-q", "-d3", in, out};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ASSERT_EQ(torvo::run(int(words.size()), argv.data(), machine), 0) << console.err();
    auto raw = decode_test::read_file(out);
    std::remove(out.c_str());
    ASSERT_GE(raw.size(), 800u);
    ASSERT_EQ(std::string(raw.begin(), raw.begin() + 6), "mhwanh");
    const size_t width = size_t(raw[8] << 8 | raw[9]), height = size_t(raw[10] << 8 | raw[11]);
    const size_t size = width * height;
    ASSERT_GT(size, 0u);
    ASSERT_EQ((raw.size() - 800) % size, 0u);
    compare(raw.data() + 800, (raw.size() - 800) / size, size, "-d3");
}

INSTANTIATE_TEST_SUITE_P(Streams, Peer, ::testing::ValuesIn(kStreams));

// A peer stream cut inside a picture: "pos=" with the file size and "EOF", exit code 1,
// and the pictures decoded before the cut in the raw file, matching the reference.
TEST(PeerCut, StreamCutInsideAPictureEndsWithEofAfterItsPictures) {
    const std::string base = std::string(MPEG_DECODE_FIXTURES) + "/ff_ibbp_176x144";
    auto stream = decode_test::read_file(base + ".m1v");
    auto reference = decode_test::read_gzip(base + ".y.gz");
    ASSERT_GT(stream.size(), 20000u);
    stream.resize(20000);
    std::string in = torvo_test::temp_path("torvo_cut");
    torvo_test::write_file(in, stream);
    std::string out = torvo_test::temp_path("torvo_cut_raw");
    torvo_test::Console console;
    pc::VirtualPc machine(console.config());
    std::vector<std::string> words = {"torvo", "-q", "-d3", in, out};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    EXPECT_EQ(torvo::run(int(words.size()), argv.data(), machine), 1);
    EXPECT_EQ(console.err(), "pos=20000\nEOF\n");
    auto raw = decode_test::read_file(out);
    std::remove(in.c_str());
    std::remove(out.c_str());
    const size_t size = 176 * 144;
    ASSERT_GE(raw.size(), 800 + 2 * size);
    const size_t frames = (raw.size() - 800) / size;
    EXPECT_LT(frames, reference.size() / size);
    // The last frames may be the incomplete picture and the anchor after it.
    for (size_t k = 0; k + 2 < frames; ++k)
        EXPECT_GE(decode_test::psnr(raw.data() + 800 + k * size, reference.data() + k * size, size), 40.0)
            << "picture " << k;
}

}  // namespace
