/*
 * Checks the machine's DOS file search against real files in a scratch directory. find_first takes
 * a full pattern and an attribute mask, find_next carries on that search without arguments, and
 * each hit is left in the transfer area. A name has to be copied out of there before the next call
 * replaces it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstring>
#include <vector>
#include "pc/virtual_pc.h"
#include "pc_test_util.h"

namespace {

struct DosFind : ::testing::Test {
    pc_test::Captured cap;
    pc::VirtualPc m{cap.config()};
    pc_test::ScratchDir dir;
    // A found name starts at offset 0x1E as a zero-ended string, which leaves 256 bytes for it
    // here.
    uint8_t dta[0x1E + 256] = {};
    void SetUp() override {
        // Each file holds its own name as text, which gives it a known size: gamma.txt is 9 bytes
        // long.
        for (const char* n : {"Alpha.avi", "beta.AVI", "gamma.txt", "A_rather_long_clip_name.avi", "noext", ".hidden.avi"})
            dir.write(n, n);
        ::mkdir((dir / "sub.avi").c_str(), 0755);
        m.dos().set_dta(dta, sizeof dta);
    }
    std::vector<std::string> all(const std::string& pattern, uint16_t attributes = 0) {
        std::vector<std::string> names;
        std::string full = dir.path + "\\" + pattern;
        for (auto r = m.dos().find_first(full.c_str(), attributes); r.ok(); r = m.dos().find_next())
            names.push_back(reinterpret_cast<const char*>(dta + 0x1E));
        return names;
    }
};

TEST_F(DosFind, WildcardsMatchWithoutRegardToCase) {
    using V = std::vector<std::string>;
    struct Case { const char* pattern; V names; };
    // The names are compared in order too, so the search has to return them in this fixed order,
    // whatever order the host directory has.
    const Case cases[] = {
        {"*.AVI", V{"A_rather_long_clip_name.avi", "Alpha.avi", "beta.AVI"}},
        {"?ETA.*", V{"beta.AVI"}},
        {"ALPHA.AVI", V{"Alpha.avi"}},
        {"*.*", V{"A_rather_long_clip_name.avi", "Alpha.avi", "beta.AVI", "gamma.txt", "noext"}},
        {"*.", V{"noext"}},
        {"noext.*", V{"noext"}},
        {"g?mma.t?t", V{"gamma.txt"}},
        {"*clip*", V{"A_rather_long_clip_name.avi"}},
        {"nothing*", V{}},
    };
    for (const Case& c : cases) EXPECT_EQ(all(c.pattern), c.names) << c.pattern;
}

TEST_F(DosFind, DirectoriesAndHiddenFilesOnlyWhenAsked) {
    // Without bit 0x10 the search passes over sub.avi, though the pattern fits it.
    EXPECT_EQ(all("sub.*", 0), std::vector<std::string>{});
    EXPECT_EQ(all("sub.*", 0x10), std::vector<std::string>{"sub.avi"});
    EXPECT_EQ(all(".h*", 0x02), std::vector<std::string>{".hidden.avi"});
}

TEST_F(DosFind, FillsTheTransferArea) {
    ASSERT_EQ(all("gamma.txt").size(), 1u);
    // The size is stored low byte first. The top byte is widened to unsigned before its shift,
    // which could otherwise reach the sign bit of an int.
    uint32_t size = dta[0x1A] | dta[0x1B] << 8 | dta[0x1C] << 16 | uint32_t(dta[0x1D]) << 24;
    EXPECT_EQ(size, 9u);
    EXPECT_EQ(dta[0x15] & 0x10, 0);  // not a directory
    // The top seven bits of a DOS date count years from 1980, so 2020 is stored as 40.
    uint16_t date = uint16_t(dta[0x18] | dta[0x19] << 8);
    EXPECT_GE(date >> 9, 2020 - 1980);  // written just now
}

TEST_F(DosFind, NoMatchAndExhaustionAreErrors) {
    std::string full = dir.path + "/zzz*";
    auto r = m.dos().find_first(full.c_str(), 0);
    EXPECT_TRUE(r.carry);
    full = dir.path + "/gamma.*";
    ASSERT_TRUE(m.dos().find_first(full.c_str(), 0).ok());
    EXPECT_EQ(m.dos().find_next().value, pc::kNoMoreFiles);
    EXPECT_EQ(m.dos().find_next().value, pc::kNoMoreFiles);
    full = dir.path + "/missing_dir/*.*";
    EXPECT_EQ(m.dos().find_first(full.c_str(), 0).value, pc::kPathNotFound);
}

TEST_F(DosFind, ALongNameIsNeverCutToFitASmallTransferArea) {
    // After 30 bytes of fields, 13 remain for the name: 12 characters and the ending zero.
    // Alpha.avi needs 9, but the 27-character clip name can't fit and is left out of the results.
    // The 8 extra bytes show any write past the end.
    uint8_t small[43 + 8];
    std::memset(small, 0xEE, sizeof small);
    m.dos().set_dta(small);  // the classic 43 bytes
    std::string full = dir.path + "/*.avi";
    std::vector<std::string> names;
    for (auto r = m.dos().find_first(full.c_str(), 0); r.ok(); r = m.dos().find_next())
        names.push_back(reinterpret_cast<const char*>(small + 0x1E));
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha.avi", "beta.AVI"}));
    for (size_t i = 43; i < sizeof small; ++i) EXPECT_EQ(small[i], 0xEE) << "written past the DTA at " << i;
}

}  // namespace

namespace {

TEST(DosFindDefault, WithoutSetDtaResultsGoToThePrefix) {
    pc_test::Captured cap;
    pc::VirtualPc m(cap.config());
    cap.dir.write("only.avi", "x");
    ASSERT_TRUE(m.dos().find_first((cap.dir / "*.avi").c_str(), 0).ok());
    // The default transfer area lies at offset 0x80 of the prefix, so the name begins at 0x80 +
    // 0x1E = 0x9E.
    const uint8_t* psp = m.far_ptr(m.dos().psp_segment(), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(psp + 0x80 + 0x1E), "only.avi");
}

}  // namespace
