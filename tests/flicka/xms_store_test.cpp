// The extended-memory frame store: sizing, the layout of the frames in the block,
// frames read back from it, passes, and the fall-backs to the disk.
#include <cstring>
#include <gtest/gtest.h>
#include "avi/player/player.h"
#include "doslib/library.h"
#include "tests/flicka/harness.h"

namespace {

using avi_writer::AviSpec;
using avi_writer::Bytes;

Bytes pattern(size_t size, int seed) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = uint8_t(i * 13 + seed);
    return b;
}

// The file opened and checked, the first frame located as start_file does, then loaded.
void start_and_load(flicka_test::Harness& h, const AviSpec& spec) {
    ASSERT_TRUE(flicka::start_up(h.ctx()));
    auto built = avi_writer::build(spec);
    h.write("T.AVI", built.bytes);
    h.open("T.AVI");
    std::memcpy(h.player().frame_buffer, built.bytes.data(), std::min<size_t>(built.bytes.size(), 65535));
    flicka::check_header(h.ctx());
    ASSERT_EQ(h.lib().status, 0);
    ASSERT_TRUE(flicka::next_frame(h.ctx()));
    flicka::load_frames_to_xms(h.ctx());
}

// Frames after the loading, read with the file closed: they can only come from XMS.
std::vector<Bytes> play_from_block(flicka_test::Harness& h, size_t most) {
    doslib::close_file(h.lib(), h.player().file_handle);
    h.player().file_handle = 0;
    std::vector<Bytes> out;
    while (out.size() < most && flicka::next_frame(h.ctx())) {
        flicka::read_frame(h.ctx());
        const auto& c = h.player().frame_cursor;
        out.emplace_back(h.player().frame_buffer, h.player().frame_buffer + c.frame_size);
    }
    return out;
}

TEST(XmsStore, FramesBackToBackAndReadBack) {
    pc::MachineConfig config;
    config.xms_kb = 10;  // exactly the block the frames need
    flicka_test::Harness h(config);
    AviSpec spec = flicka_test::dib_spec(8, 4, 0);
    for (int k = 0; k < 10; ++k) spec.chunks.push_back({"00db", pattern(1001, k)});
    start_and_load(h, spec);
    const auto& x = h.player().xms;
    EXPECT_TRUE(x.frames_in_xms);
    EXPECT_NE(x.xms_handle, 0);
    EXPECT_EQ(x.xms_total, 10010u);
    auto frames = play_from_block(h, 12);
    ASSERT_EQ(frames.size(), 12u);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(frames[k], spec.chunks[k % 10].data) << k;
    EXPECT_EQ(h.player().frame_cursor.xms_read_offset, 2 * 1001u);  // the second pass
}

TEST(XmsStore, FrameLargerThan64KbIsStoredWhole) {
    flicka_test::Harness h;
    AviSpec spec = flicka_test::dib_spec(8, 4, 0);
    spec.chunks = {{"00db", pattern(333, 1)}, {"00db", pattern(70000, 2)}, {"00db", pattern(140001, 3)},
                   {"00db", pattern(2, 4)}};
    start_and_load(h, spec);
    EXPECT_EQ(h.player().xms.xms_total, 333u + 70000 + 140001 + 2);
    auto frames = play_from_block(h, 4);
    ASSERT_EQ(frames.size(), 4u);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(frames[k], spec.chunks[k].data) << k;
}

TEST(XmsStore, LoopCountIsNotUsedByTheWalks) {
    for (uint16_t passes : {1, 2, 5}) {
        flicka_test::Harness h;
        h.player().player_options.loop_forever = false;
        h.player().player_options.loop_count = passes;
        start_and_load(h, flicka_test::dib_spec(8, 4, 3));
        EXPECT_EQ(play_from_block(h, 100).size(), 3u * passes) << passes;
    }
}

struct FallbackCase {
    const char* what;
    pc::MachineConfig config;
};

TEST(XmsStore, WithoutRoomTheFramesStayOnDisk) {
    FallbackCase cases[2] = {{"no driver", {}}, {"too little free", {}}};
    cases[0].config.no_xms = true;
    cases[1].config.xms_kb = 9;  // the ten frames need 10 KB
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        flicka_test::Harness h(c.config);
        AviSpec spec = flicka_test::dib_spec(8, 4, 0);
        for (int k = 0; k < 10; ++k) spec.chunks.push_back({"00db", pattern(1001, k)});
        start_and_load(h, spec);
        EXPECT_FALSE(h.player().xms.frames_in_xms);
        EXPECT_EQ(h.player().xms.xms_handle, 0);
        EXPECT_EQ(h.lib().status, 0);
        // Playback then reads the file, from the first frame.
        ASSERT_TRUE(flicka::next_frame(h.ctx()));
        flicka::read_frame(h.ctx());
        EXPECT_EQ(std::memcmp(h.player().frame_buffer, spec.chunks[0].data.data(), 1001), 0);
    }
}

TEST(XmsStore, ReleaseBeforeTheNextFile) {
    flicka_test::Harness h;
    start_and_load(h, flicka_test::dib_spec(8, 4, 3));
    ASSERT_NE(h.player().xms.xms_handle, 0);
    flicka::release_xms(h.ctx());
    EXPECT_EQ(h.player().xms.xms_handle, 0);
    EXPECT_FALSE(h.player().xms.frames_in_xms);
    flicka::release_xms(h.ctx());  // nothing held: nothing to do
    EXPECT_EQ(h.player().xms.xms_handle, 0);
}

}  // namespace
