// The frame sequencer: frames through idx1 (offsets either kind) or by walking the
// movi chunks, passes and loop counts, the 64 KB index window, damaged sizes, and
// read_frame from disk.
#include <cstring>
#include <gtest/gtest.h>
#include "avi/player/bytes.h"
#include "avi/player/player.h"
#include "tests/flicka/harness.h"

namespace {

using avi_writer::AviSpec;
using avi_writer::Bytes;
using avi_writer::Index;

struct Frame {
    uint32_t position, size;
    bool operator==(const Frame&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Frame& f) { return os << "{" << f.position << ", " << f.size << "}"; }

// Writes the file, opens it and checks its header as the main flow does.
avi_writer::Built load(flicka_test::Harness& h, const AviSpec& spec) {
    auto built = avi_writer::build(spec);
    h.write("T.AVI", built.bytes);
    h.open("T.AVI");
    std::memcpy(h.player().frame_buffer, built.bytes.data(), std::min<size_t>(built.bytes.size(), 65535));
    flicka::check_header(h.ctx());
    EXPECT_EQ(h.lib().status, 0);
    return built;
}

std::vector<Frame> take(flicka_test::Harness& h, int n) {
    std::vector<Frame> out;
    for (int i = 0; i < n && flicka::next_frame(h.ctx()); ++i)
        out.push_back({h.player().frame_cursor.frame_position, h.player().frame_cursor.frame_size});
    return out;
}

// The video chunks of the file in order, with the walk's even sizes after the first.
std::vector<Frame> expected(const AviSpec& spec, const avi_writer::Built& built, bool walk) {
    std::vector<Frame> out;
    for (size_t i = 0; i < spec.chunks.size(); ++i) {
        if (spec.chunks[i].id.compare(0, 2, "00") != 0) continue;
        uint32_t size = uint32_t(spec.chunks[i].data.size());
        if (walk && !out.empty()) size += size & 1;
        out.push_back({built.layout.chunk_positions[i] + 8, size});
    }
    return out;
}

AviSpec mixed_spec() {
    AviSpec s = flicka_test::dib_spec(8, 4, 0);
    s.audio = true;
    s.chunks = {{"00db", Bytes(31, 1)}, {"01wb", Bytes(11, 9)}, {"00db", Bytes(32, 2)},
                {"JUNK", Bytes(6, 0)},  {"01wb", Bytes(5, 9)},  {"00db", Bytes(33, 3)}};
    s.length = 3;
    return s;
}

struct LayoutCase {
    const char* what;
    Index index;
    int rec_size;
    bool walk;
};

TEST(NextFrame, FindsEveryVideoChunkPassAfterPass) {
    const LayoutCase cases[] = {
        {"relative idx1", Index::kRelative, 0, false},
        {"absolute idx1", Index::kAbsolute, 0, false},
        {"relative idx1, rec lists", Index::kRelative, 2, false},
        {"no idx1", Index::kNone, 0, true},
        {"no idx1, rec lists", Index::kNone, 2, true},
        {"no idx1, rec lists of one", Index::kNone, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        flicka_test::Harness h;
        AviSpec spec = mixed_spec();
        spec.index = c.index;
        spec.rec_size = c.rec_size;
        auto built = load(h, spec);
        auto want = expected(spec, built, c.walk);
        ASSERT_EQ(want.size(), 3u);
        auto got = take(h, 7);
        ASSERT_EQ(got.size(), 7u);
        EXPECT_EQ(std::vector<Frame>(got.begin(), got.begin() + 3), want);
        // The next passes start again at the first frame, with the walk's even size.
        Frame first = want[0];
        first.size += c.walk ? (first.size & 1) : 0;
        EXPECT_EQ(got[3], first);
        EXPECT_EQ(got[6], first);
    }
}

TEST(NextFrame, FirstChunkTypeDecidesRle) {
    // An 8x4 picture: one uncompressed frame is 32 bytes.
    struct Case {
        const char* id;
        size_t size;
        uint16_t compression;
    };
    const Case cases[] = {
        {"00dc", 30, 1},
        {"00dc", 34, 1},
        {"00dc", 32, 0},  // a raw frame in a "dc" chunk, as ffmpeg writes them
        {"00db", 30, 0},
        {"00db", 32, 0},
    };
    for (Index index : {Index::kRelative, Index::kNone}) {
        for (const auto& c : cases) {
            flicka_test::Harness h;
            AviSpec spec = flicka_test::dib_spec(8, 4, 0);
            spec.index = index;
            spec.chunks = {{c.id, Bytes(c.size, 1)}, {"00db", Bytes(32, 2)}};
            load(h, spec);
            take(h, 2);
            EXPECT_EQ(h.player().avi_info.compression, c.compression) << c.id << " of " << c.size;
        }
    }
}

TEST(NextFrame, LoopCountEndsThePasses) {
    for (uint16_t passes : {1, 2, 3}) {
        flicka_test::Harness h;
        h.player().player_options.loop_forever = false;
        h.player().player_options.loop_count = passes;
        load(h, flicka_test::dib_spec(8, 4, 3));
        EXPECT_EQ(take(h, 100).size(), 3u * passes);
    }
}

TEST(NextFrame, IndexWindowOf64KbEndsThePass) {
    // 4,100 frames: the window holds 4,096 entries from the first video entry on.
    flicka_test::Harness h;
    AviSpec spec = flicka_test::dib_spec(4, 1, 4100);
    auto built = load(h, spec);
    auto got = take(h, 4098);
    ASSERT_EQ(got.size(), 4098u);
    EXPECT_EQ(got[4095].position, built.layout.chunk_positions[4095] + 8);
    EXPECT_EQ(got[4096], got[0]);
    EXPECT_EQ(got[4097], got[1]);
}

TEST(NextFrame, SizesPastTheFileOrTheBufferAreBounded) {
    for (Index index : {Index::kRelative, Index::kNone}) {
        flicka_test::Harness h;
        AviSpec spec = flicka_test::dib_spec(8, 4, 2);
        spec.index = index;
        auto built = avi_writer::build(spec);
        uint32_t second = built.layout.chunk_positions[1];
        avi_writer::put32(built.bytes, second + 4, 0x7FFFFFF0);  // the chunk's own size
        if (index == Index::kRelative)                            // and its index entry
            avi_writer::put32(built.bytes, built.layout.idx1 + 8 + 16 + 12, 500000);
        h.write("T.AVI", built.bytes);
        h.open("T.AVI");
        std::memcpy(h.player().frame_buffer, built.bytes.data(), built.bytes.size());
        flicka::check_header(h.ctx());
        auto got = take(h, 2);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[1].position, second + 8);
        EXPECT_EQ(got[1].size, built.bytes.size() - (second + 8));
        flicka::read_frame(h.ctx());
    }
    flicka_test::Harness h;
    AviSpec spec = flicka_test::dib_spec(640, 480, 2);
    spec.chunks[0].data.resize(400000, 7);  // larger than frame_buffer
    load(h, spec);
    take(h, 1);
    EXPECT_EQ(h.player().frame_cursor.frame_size, flicka::kFrameBufferSize);
    flicka::read_frame(h.ctx());
    EXPECT_EQ(h.player().frame_buffer[flicka::kFrameBufferSize - 1], 7);
}

TEST(NextFrame, NoMoviListGivesNoFrame) {
    flicka_test::Harness h;
    AviSpec spec = flicka_test::dib_spec(8, 4, 2);
    auto built = avi_writer::build(spec);
    std::memcpy(built.bytes.data() + built.layout.movi, "MOVI", 4);
    h.write("T.AVI", built.bytes);
    h.open("T.AVI");
    std::memcpy(h.player().frame_buffer, built.bytes.data(), built.bytes.size());
    flicka::check_header(h.ctx());
    EXPECT_FALSE(flicka::next_frame(h.ctx()));
    EXPECT_EQ(h.lib().status, 0);
}

TEST(NextFrame, GivesUpAfterAThousandOtherChunks) {
    for (Index index : {Index::kRelative, Index::kNone}) {
        for (int others : {999, 1000}) {
            flicka_test::Harness h;
            AviSpec spec = flicka_test::dib_spec(8, 4, 0);
            spec.index = index;
            for (int i = 0; i < others; ++i) spec.chunks.push_back({"01wb", Bytes(2, 0)});
            spec.chunks.push_back({"00db", Bytes(32, 1)});
            load(h, spec);
            bool found = flicka::next_frame(h.ctx());
            EXPECT_EQ(found, others < 1000) << others;
            EXPECT_EQ(h.lib().status, others < 1000 ? 0 : 1) << others;
        }
    }
}

TEST(NextFrame, AbsoluteOffsetsWithoutChunkHeaderKeepFour) {
    // Offsets from the file start that point 4 bytes before the data (at the size).
    flicka_test::Harness h;
    AviSpec spec = flicka_test::dib_spec(8, 4, 2);
    spec.index = Index::kAbsolute;
    auto built = avi_writer::build(spec);
    for (int e = 0; e < 2; ++e) {
        size_t at = built.layout.idx1 + 8 + 16 * e + 8;
        avi_writer::put32(built.bytes, at, avi_writer::get32(built.bytes, at) + 4);
    }
    h.write("T.AVI", built.bytes);
    h.open("T.AVI");
    std::memcpy(h.player().frame_buffer, built.bytes.data(), built.bytes.size());
    flicka::check_header(h.ctx());
    auto got = take(h, 2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].position, built.layout.chunk_positions[0] + 8);
    EXPECT_EQ(got[1].position, built.layout.chunk_positions[1] + 8);
}

TEST(ReadFrame, BringsTheFrameFromDisk) {
    flicka_test::Harness h;
    AviSpec spec = flicka_test::dib_spec(8, 4, 0);
    Bytes big(70000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
    spec.chunks = {{"00db", Bytes(32, 1)}, {"00db", big}};
    load(h, spec);
    take(h, 2);
    flicka::read_frame(h.ctx());
    EXPECT_EQ(std::memcmp(h.player().frame_buffer, big.data(), big.size()), 0);
}

}  // namespace

TEST(NextFrame, TheWordMovieInACommentIsNotTheMoviList) {
    // REMARQ puts the comment in the header list, in front of the movi list; the
    // search for the list must pass over the letters in the text.
    struct Case {
        const char* what;
        Index index;
        int comment_junk;
    };
    const Case cases[] = {
        {"relative idx1, padded block", Index::kRelative, -1},
        {"absolute idx1, padded block", Index::kAbsolute, -1},
        {"no idx1, padded block", Index::kNone, -1},
        {"relative idx1, no padding chunk", Index::kRelative, 0},
        {"no idx1, no padding chunk", Index::kNone, 0},
    };
    const std::string text = "A movie about movies.\r\nLIST movi\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        flicka_test::Harness h;
        AviSpec spec = mixed_spec();
        spec.index = c.index;
        spec.comment = Bytes(text.begin(), text.end());
        spec.comment_junk = c.comment_junk;
        auto built = load(h, spec);
        ASSERT_LT(built.layout.comment_text, built.layout.movi);
        auto want = expected(spec, built, c.index == Index::kNone);
        EXPECT_EQ(take(h, 3), want);
    }
}

// The four-character-code search: a code may start anywhere before the end of the range
// and run past it, but never past the buffer.
TEST(FindCode, RangeAndBufferEnds) {
    const uint8_t buf[] = {'x', 'm', 'o', 'v', 'i', 'm', 'o', 'v', 'i', 'y', 'm', 'o', 'v'};
    const uint32_t n = sizeof buf;
    struct Case {
        uint32_t size, from, length, expected;
    } cases[] = {
        {n, 0, n, 1},      // first of two
        {n, 2, n, 5},      // the search starts past the first
        {n, 0, 2, 1},      // starts inside the range, runs on past it
        {n, 0, 1, n},      // starts past the range
        {n, 6, n, n},      // only "mov" at the very end: cut by the buffer
        {8, 2, 10, 8},     // the second cut by a smaller size
        {n, n, 4, n},      // from at the end
        {n, n + 5, 4, n},  // from beyond it
        {3, 0, 3, 3},      // a buffer shorter than a code
    };
    for (const Case& c : cases)
        EXPECT_EQ(flicka::find_code(buf, c.size, c.from, c.length, "movi"), c.expected)
            << "size " << c.size << " from " << c.from << " length " << c.length;
}
