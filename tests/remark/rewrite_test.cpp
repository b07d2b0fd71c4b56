// The comment block, the size corrections, the replacement of an earlier block and the
// index shift, checked byte by byte on AVI files the test builds.
#include <gtest/gtest.h>
#include <cstring>
#include "tests/remark/remarq_run.h"

namespace {

using avi_writer::Bytes;
using avi_writer::get32;
using avi_writer::Index;
using namespace remark_test;

class RewriteTest : public InScratch {};

std::string str(const Bytes& b, size_t at, size_t n) { return std::string(b.begin() + at, b.begin() + at + n); }

TEST_F(RewriteTest, BlockLayoutForTextLengths) {
    struct Case {
        size_t n;
        uint32_t junk;  // j: 0 when there is no padding chunk
        uint32_t t;
        uint32_t block;  // b
    } cases[] = {
        {0, 2040, 0, 2048},       {100, 1940, 100, 2048},     {101, 1938, 102, 2048},
        {2036, 2052, 2036, 4096}, {2040, 0, 2040, 2048},       {28000, 664, 28000, 28672},
    };
    avi_writer::Built avi = small_avi();
    put("in.avi", avi.bytes);
    const Bytes& in = avi.bytes;
    const uint32_t ip = avi.layout.insert_point;
    const uint32_t strl_size_at = avi.layout.video_strl + 4;
    for (const Case& c : cases) {
        SCOPED_TRACE("text length " + std::to_string(c.n));
        std::string text = text_of(c.n);
        put_text("t.txt", text);
        Result r = run_remarq({"in.avi", "t.txt", "out.avi"});
        ASSERT_EQ(r.code, 0) << r.output;
        EXPECT_EQ(r.output, kTitle + "\r\nWriting OUT.AVI\r\n\r\nUse Flicka to display comment text in OUT.AVI\r\n\r\n");
        Bytes out = get("out.avi");
        ASSERT_EQ(out.size(), in.size() + c.block);

        // The head is the input's with the three sizes grown by exactly b.
        EXPECT_EQ(get32(out, 4), get32(in, 4) + c.block);
        EXPECT_EQ(get32(out, 16), get32(in, 16) + c.block);
        EXPECT_EQ(get32(out, strl_size_at), get32(in, strl_size_at) + c.block);
        Bytes head(out.begin(), out.begin() + ip), expected_head(in.begin(), in.begin() + ip);
        avi_writer::put32(expected_head, 4, get32(out, 4));
        avi_writer::put32(expected_head, 16, get32(out, 16));
        avi_writer::put32(expected_head, strl_size_at, get32(out, strl_size_at));
        EXPECT_EQ(head, expected_head);

        size_t at = ip;
        if (c.junk != 0) {
            EXPECT_EQ(str(out, at, 4), "JUNK");
            EXPECT_EQ(get32(out, at + 4), c.junk - 8);
            EXPECT_EQ(Bytes(out.begin() + at + 8, out.begin() + at + c.junk), Bytes(c.junk - 8, 0));
            at += c.junk;
        }
        EXPECT_EQ(str(out, at, 4), "ptxt");
        EXPECT_EQ(get32(out, at + 4), c.t);
        EXPECT_EQ(str(out, at + 8, c.n), text);
        if (c.t != c.n) {
            EXPECT_EQ(out[at + 8 + c.n], ' ');
        }
        EXPECT_EQ(at + 8 + c.t, ip + c.block);
        // Behind the block, the rest of the input unchanged (a relative index).
        EXPECT_EQ(Bytes(out.begin() + ip + c.block, out.end()), Bytes(in.begin() + ip, in.end()));
    }
}

TEST_F(RewriteTest, RerunReplacesTheBlock) {
    for (Index index : {Index::kRelative, Index::kAbsolute}) {
        SCOPED_TRACE(index == Index::kRelative ? "relative index" : "absolute index");
        put("in.avi", small_avi(index).bytes);
        put_text("a.txt", text_of(100));
        put_text("b.txt", text_of(2036) );
        ASSERT_EQ(run_remarq({"in.avi", "a.txt", "one.avi"}).code, 0);
        ASSERT_EQ(run_remarq({"one.avi", "b.txt", "two.avi"}).code, 0);
        ASSERT_EQ(run_remarq({"in.avi", "b.txt", "direct.avi"}).code, 0);
        Bytes one = get("one.avi"), two = get("two.avi");
        // One block only: the same file as commenting the original directly.
        EXPECT_EQ(two, get("direct.avi"));
        EXPECT_EQ(two.size(), one.size() + (4096 - 2048));
        EXPECT_EQ(get32(two, 4), get32(one, 4) + 2048);
        EXPECT_EQ(get32(two, 16), get32(one, 16) + 2048);
    }
}

TEST_F(RewriteTest, ExistingBlockShapes) {
    // A ptxt alone or behind a JUNK is an old block and goes; a JUNK alone stays behind
    // the new block.
    struct Case {
        const char* name;
        int junk;
        bool has_ptxt;
        uint32_t kept;  // bytes of the old material left behind the new block
    } cases[] = {
        {"ptxt without padding", 0, true, 0},
        {"JUNK then ptxt", 10, true, 0},
        {"padded as REMARQ pads", -1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        avi_writer::AviSpec spec;
        spec.chunks = {{"00db", Bytes(32, 5)}};
        spec.comment = Bytes{'o', 'l', 'd', '!', '!'};
        spec.comment_junk = c.junk;
        avi_writer::Built avi = avi_writer::build(spec);
        put("in.avi", avi.bytes);
        put_text("t.txt", "new");
        ASSERT_EQ(run_remarq({"in.avi", "t.txt", "out.avi"}).code, 0);
        Bytes out = get("out.avi");
        uint32_t old_block = avi.layout.movi_list - avi.layout.insert_point;
        EXPECT_EQ(out.size(), avi.bytes.size() - old_block + 2048);
        EXPECT_EQ(str(out, avi.layout.insert_point + 2036, 4), "ptxt");  // "new" pads to 4
        EXPECT_EQ(str(out, avi.layout.insert_point + 2048, 4), "LIST");
    }
    // A JUNK chunk that no ptxt follows is not a comment block.
    avi_writer::AviSpec spec;
    spec.chunks = {{"00db", Bytes(32, 5)}};
    avi_writer::Built avi = avi_writer::build(spec);
    Bytes in = avi.bytes;
    Bytes junk{'J', 'U', 'N', 'K', 4, 0, 0, 0, 1, 2, 3, 4};
    in.insert(in.begin() + avi.layout.insert_point, junk.begin(), junk.end());
    for (uint32_t at : {4u, 16u, avi.layout.video_strl + 4}) avi_writer::put32(in, at, get32(in, at) + 12);
    put("in.avi", in);
    put_text("t.txt", "new");
    ASSERT_EQ(run_remarq({"in.avi", "t.txt", "out.avi"}).code, 0);
    Bytes out = get("out.avi");
    EXPECT_EQ(out.size(), in.size() + 2048);
    EXPECT_EQ(str(out, avi.layout.insert_point + 2048, 12), str(junk, 0, 12));
}

TEST_F(RewriteTest, AbsoluteIndexShiftedRelativeNot) {
    struct Case {
        const char* name;
        Index index;
        std::string text;
    } cases[] = {
        {"relative", Index::kRelative, "plain"},
        {"absolute", Index::kAbsolute, "plain"},
        // The letters of a movi list header inside the comment are never taken for it.
        {"absolute, comment names a movie", Index::kAbsolute, std::string("a movie LIST\x10\0\0\0movi and idx1", 29)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        avi_writer::Built avi = small_avi(c.index);
        put("in.avi", avi.bytes);
        put_text("t.txt", c.text);
        ASSERT_EQ(run_remarq({"in.avi", "t.txt", "out.avi"}).code, 0);
        Bytes out = get("out.avi");
        const uint32_t b = 2048;
        uint32_t idx_in = avi.layout.idx1, idx_out = idx_in + b;
        ASSERT_EQ(str(out, idx_out, 4), "idx1");
        uint32_t entries = get32(avi.bytes, idx_in + 4) / 16;
        ASSERT_EQ(entries, 8u);
        for (uint32_t e = 0; e < entries; ++e) {
            size_t in_at = idx_in + 8 + e * 16, out_at = idx_out + 8 + e * 16;
            uint32_t shift = c.index == Index::kAbsolute ? b : 0;
            EXPECT_EQ(get32(out, out_at + 8), get32(avi.bytes, in_at + 8) + shift) << "entry " << e;
            EXPECT_EQ(str(out, out_at, 8), str(avi.bytes, in_at, 8));
            EXPECT_EQ(get32(out, out_at + 12), get32(avi.bytes, in_at + 12));
            if (c.index == Index::kAbsolute) {  // each offset names its chunk in the new file
                EXPECT_EQ(str(out, get32(out, out_at + 8), 4), str(avi.bytes, in_at, 4));
            }
        }
    }
}

TEST_F(RewriteTest, IndexFoundThroughTheTopLevelChunks) {
    // The walk steps over JUNK, odd-sized chunks (with their pad byte) and rec lists to
    // the movi list; without an idx1 behind it the file is copied as it is.
    struct Case {
        const char* name;
        uint32_t junk;
        int rec_size;
        Index index;
    } cases[] = {
        {"JUNK before movi", 3000, 0, Index::kAbsolute},
        {"odd JUNK before movi", 301, 0, Index::kAbsolute},
        {"rec lists", 0, 2, Index::kAbsolute},
        {"no index", 0, 0, Index::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        avi_writer::AviSpec spec;
        spec.junk_after_headers = c.junk;
        spec.rec_size = c.rec_size;
        spec.index = c.index;
        for (int i = 0; i < 5; ++i) spec.chunks.push_back({"00db", Bytes(31, uint8_t(i))});
        avi_writer::Built avi = avi_writer::build(spec);
        put("in.avi", avi.bytes);
        put_text("t.txt", "text");
        ASSERT_EQ(run_remarq({"in.avi", "t.txt", "out.avi"}).code, 0);
        Bytes out = get("out.avi");
        ASSERT_EQ(out.size(), avi.bytes.size() + 2048);
        const uint32_t ip = avi.layout.insert_point;
        if (c.index == Index::kNone) {
            EXPECT_EQ(Bytes(out.begin() + ip + 2048, out.end()), Bytes(avi.bytes.begin() + ip, avi.bytes.end()));
            continue;
        }
        for (size_t e = 0; e < avi.layout.chunk_positions.size(); ++e)
            EXPECT_EQ(get32(out, avi.layout.idx1 + 2048 + 8 + e * 16 + 8), avi.layout.chunk_positions[e] + 2048)
                << "entry " << e;
    }
}

TEST_F(RewriteTest, LargeAbsoluteIndexIsShiftedWhole) {
    // More entries than one 32 KB block, and an index above 0008FFFFh bytes.
    avi_writer::AviSpec spec;
    spec.index = Index::kAbsolute;
    spec.video.width = 4;
    spec.video.height = 1;
    for (int i = 0; i < 40000; ++i) spec.chunks.push_back({"00db", Bytes(4, uint8_t(i))});
    avi_writer::Built avi = avi_writer::build(spec);
    ASSERT_GT(get32(avi.bytes, avi.layout.idx1 + 4), 0x8FFFFu);
    put("in.avi", avi.bytes);
    put_text("t.txt", "x");
    ASSERT_EQ(run_remarq({"in.avi", "t.txt", "out.avi"}).code, 0);
    Bytes out = get("out.avi");
    uint32_t idx = avi.layout.idx1 + 2048;
    for (uint32_t e : {0u, 2047u, 2048u, 39999u})
        EXPECT_EQ(get32(out, idx + 8 + e * 16 + 8), avi.layout.chunk_positions[e] + 2048) << "entry " << e;
}

}  // namespace
