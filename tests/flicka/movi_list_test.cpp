// The movi list is found among the top-level chunks, so a REMARQ comment whose text
// reads "LIST", four bytes and "movi" never hides the frames; a file whose chunk sizes
// the walk cannot follow still plays through the search.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include "remark/remarq.h"
#include "tests/flicka/harness.h"
#include "pc/virtual_pc.h"

namespace {

using avi_writer::AviSpec;
using avi_writer::Bytes;
using avi_writer::Index;
using flicka_test::shown;
using namespace std::string_literals;

// REMARQ writes `out` from `avi` with `text` as its comment.
void comment(flicka_test::Harness& h, const std::string& avi, const std::string& text, const std::string& out) {
    h.write("t.txt", Bytes(text.begin(), text.end()));
    pc::MachineConfig c;
    c.headless = true;
    c.virtual_clock = true;
    c.out_fd = open("/dev/null", O_WRONLY);
    {
        pc::VirtualPc m(c);
        std::vector<std::string> args{"remarq", h.path(avi), h.path("t.txt"), h.path(out)};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        EXPECT_EQ(remarq::run(int(argv.size()), argv.data(), m), 0);
        m.shutdown();
    }
    close(c.out_fd);
}

TEST(MoviList, ACommentReadingLikeTheListNeverHidesTheFrames) {
    struct Case {
        const char* what;
        std::string text;
        Index index;
        bool damage_riff_size;  // the RIFF size is not looked at by the walk
    };
    const std::string movies = "My LIST of movies to watch:\r\n";
    const std::string list_header = "LIST\x10\0\0\0movi"s + "rec 00db\x20\0\0\0"s;
    const Case cases[] = {
        {"list of movies, relative idx1", movies, Index::kRelative, false},
        {"list of movies, absolute idx1", movies, Index::kAbsolute, false},
        {"list of movies, no idx1", movies, Index::kNone, false},
        {"a list header in the text, no idx1", list_header, Index::kNone, false},
        {"a list header in the text, damaged RIFF size", list_header, Index::kRelative, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        flicka_test::Harness h;
        AviSpec spec = flicka_test::red_spec(64, 40, 3);
        spec.index = c.index;
        Bytes avi = avi_writer::build(spec).bytes;
        if (c.damage_riff_size) avi_writer::put32(avi, 4, 12);
        h.write("in.avi", avi);
        comment(h, "in.avi", c.text, "out.avi");
        auto r = h.run({h.dos_path("out.avi"), "-L1"});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(shown(r), (std::vector<int>{1, 2, 3}));
    }
}

TEST(MoviList, AFileTheWalkCannotFollowPlaysThroughTheSearch) {
    // Sizes that lead the walk off the end of the file or onto no chunk at all.
    struct Case {
        const char* what;
        uint32_t hdrl_size;
    };
    const Case cases[] = {{"hdrl size past the end", 0xFFFFFF00u}, {"hdrl size of 0", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        flicka_test::Harness h;
        for (Index index : {Index::kRelative, Index::kNone}) {
            AviSpec spec = flicka_test::red_spec(64, 40, 3);
            spec.index = index;
            auto built = avi_writer::build(spec);
            avi_writer::put32(built.bytes, built.layout.hdrl_list + 4, c.hdrl_size);
            h.write("bad.avi", built.bytes);
            auto r = h.run({h.dos_path("bad.avi"), "-L1"});
            EXPECT_EQ(r.code, 0);
            EXPECT_EQ(shown(r), (std::vector<int>{1, 2, 3}));
        }
    }
}

}  // namespace
