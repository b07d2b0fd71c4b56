/*
 * Checks DOS-style pattern matching and the turning of DOS names into host paths. Each pattern
 * goes straight to wildcard_match and each name to dos_to_host, with the result compared at once;
 * the tests share no state.
 */
#include <gtest/gtest.h>
#include <string>
#include "pc/dos/host_names.h"
#include "pc/dos/wildcard.h"

namespace {

TEST(Wildcard, DosPatterns) {
    struct Case { const char* pattern; const char* name; bool match; };
    const Case cases[] = {
        {"*", "anything.avi", true},
        {"*.AVI", "clip.avi", true},
        {"*.AVI", "clip.avi.bak", false},
        {"CLIP?.AVI", "clip1.avi", true},
        {"CLIP?.AVI", "clip.avi", false},  // ? needs a character
        {"*.*", "noext", true},
        {"*.*", "a.b.c", true},
        {"*.", "noext", true},
        {"*.", "has.ext", false},
        {"NOEXT.*", "noext", true},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"*clip*", "my_long_clip_name.avi", true},
        {"", "", true},
        {"", "x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(pc::wildcard_match(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

TEST(Wildcard, ManyStarsStayFast) {
    std::string name(4000, 'a');
    // The name holds no b, so the answer is false only once the stars' placements are ruled out;
    // trying each split of 4000 characters among 13 stars would not finish.
    EXPECT_FALSE(pc::wildcard_match("*a*a*a*a*a*a*a*a*a*a*a*a*b", name));  // no exponential backtracking
}

TEST(HostNames, DosNamesBecomeHostPaths) {
    EXPECT_EQ(pc::dos_to_host("C:\\CLIPS\\MOVIE.AVI"), "/CLIPS/MOVIE.AVI");
    EXPECT_EQ(pc::dos_to_host("c:movie.avi"), "movie.avi");
    EXPECT_EQ(pc::dos_to_host("dir/sub\\x"), "dir/sub/x");
    EXPECT_EQ(pc::dos_to_host("x"), "x");
    EXPECT_EQ(pc::dos_to_host(""), "");
}

}  // namespace
