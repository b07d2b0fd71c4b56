// REMARQ on an AVI file that ffmpeg wrote: every frame is still where the index says,
// and, when ffmpeg is installed, ffmpeg reads the same frames from the commented file.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <sstream>
#include "tests/remark/remarq_run.h"

namespace {

using avi_writer::Bytes;
using avi_writer::get32;
using namespace remark_test;

const std::string kFixtures = REMARK_FIXTURES;

struct Entry {
    std::string id;
    uint32_t offset, length;
};

// The movi list type's position among the top-level chunks, and the idx1 entries.
uint32_t movi_of(const Bytes& b) {
    for (uint32_t pos = 12; pos + 12 <= b.size(); pos += 8 + get32(b, pos + 4) + (get32(b, pos + 4) & 1))
        if (std::memcmp(&b[pos], "LIST", 4) == 0 && std::memcmp(&b[pos + 8], "movi", 4) == 0) return pos + 8;
    return 0;
}
std::vector<Entry> index_of(const Bytes& b, uint32_t& idx1) {
    uint32_t movi = movi_of(b);
    idx1 = movi + get32(b, movi - 4);
    std::vector<Entry> entries;
    if (idx1 + 8 > b.size() || std::memcmp(&b[idx1], "idx1", 4) != 0) return entries;
    for (uint32_t e = 0; e < get32(b, idx1 + 4) / 16; ++e) {
        uint32_t at = idx1 + 8 + e * 16;
        entries.push_back({std::string(b.begin() + at, b.begin() + at + 4), get32(b, at + 8), get32(b, at + 12)});
    }
    return entries;
}

// The chunk's data an entry names (offsets from the file start or from the movi list).
Bytes chunk_at(const Bytes& b, const Entry& e, bool absolute) {
    uint32_t pos = absolute ? e.offset : movi_of(b) + e.offset;
    if (pos + 8 + e.length > b.size() || std::string(b.begin() + pos, b.begin() + pos + 4) != e.id) return {};
    return Bytes(b.begin() + pos + 8, b.begin() + pos + 8 + e.length);
}

std::string command_output(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

bool have(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

class PeerTest : public InScratch {
protected:
    Bytes original = avi_writer::read_file(kFixtures + "/ff_pal8.avi");

    // The fixture, with its index turned to file offsets when asked, as in.avi; then
    // commented with a text of 101 bytes into out.avi.
    void comment(bool absolute) {
        Bytes in = original;
        uint32_t idx1 = 0;
        std::vector<Entry> index = index_of(in, idx1);
        ASSERT_EQ(index.size(), 6u);
        ASSERT_EQ(index[0].offset, 4u);  // ffmpeg counts from the movi list
        if (absolute)
            for (size_t e = 0; e < index.size(); ++e)
                avi_writer::put32(in, idx1 + 8 + e * 16 + 8, index[e].offset + movi_of(in));
        put("in.avi", in);
        put_text("t.txt", text_of(101));
        Result r = run_remarq({"in.avi", "t.txt", "out.avi"});
        ASSERT_EQ(r.code, 0) << r.output;
    }
};

TEST_F(PeerTest, EveryIndexEntryStillNamesItsFrame) {
    for (bool absolute : {false, true}) {
        SCOPED_TRACE(absolute ? "absolute index" : "relative index");
        comment(absolute);
        Bytes in = get("in.avi"), out = get("out.avi");
        ASSERT_EQ(out.size(), in.size() + 2048);
        uint32_t idx1 = 0;
        std::vector<Entry> in_index = index_of(in, idx1), out_index = index_of(out, idx1);
        ASSERT_EQ(out_index.size(), in_index.size());
        for (size_t e = 0; e < in_index.size(); ++e) {
            Bytes frame = chunk_at(out, out_index[e], absolute);
            EXPECT_FALSE(frame.empty()) << "entry " << e;
            EXPECT_EQ(frame, chunk_at(in, in_index[e], absolute)) << "entry " << e;
        }
    }
}

TEST_F(PeerTest, FfmpegReadsTheSameFrames) {
    if (!have("ffmpeg") || !have("ffprobe")) GTEST_SKIP() << "ffmpeg or ffprobe not installed";
    std::string expected = doslib_test::ScratchDir::read_file(kFixtures + "/ff_pal8.framemd5");
    ASSERT_FALSE(expected.empty());
    for (bool absolute : {false, true}) {
        SCOPED_TRACE(absolute ? "absolute index" : "relative index");
        comment(absolute);
        EXPECT_EQ(command_output("ffmpeg -v error -bitexact -i out.avi -f framemd5 - 2>&1 | grep -v '^#'"), expected);
        EXPECT_EQ(command_output("ffprobe -v error -count_frames -select_streams v "
                                 "-show_entries stream=codec_name,width,height,nb_read_frames -of csv=p=0 out.avi 2>&1"),
                  "rawvideo,32,24,6\n");
    }
}

}  // namespace
