#include <gtest/gtest.h>
#include "pc/virtual_pc.h"
#include "pc_test_util.h"

namespace {

struct DollarCase { const char* name; std::string text; std::string printed; };

class DollarRule : public ::testing::TestWithParam<DollarCase> {};

TEST_P(DollarRule, PrintsUpToTheFirstDollar) {
    pc_test::Captured cap;
    pc::VirtualPc m(cap.config());
    m.dos().print_string(GetParam().text.c_str(), GetParam().text.size());
    EXPECT_EQ(cap.out_text(), GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(
    Dos09h, DollarRule,
    ::testing::Values(DollarCase{"plain", "Hello\r\n$", "Hello\r\n"},
                      DollarCase{"empty", "$", ""},
                      DollarCase{"dollar_inside", "FILE$1.AVI\r\n$", "FILE"},
                      DollarCase{"nul_is_printed", std::string("A\0B\r\n$", 6), std::string("A\0B\r\n", 5)},
                      DollarCase{"no_dollar_stops_at_limit", "abc", "abc"}),
    [](const auto& info) { return info.param.name; });

TEST(DosConsole, DisplayCharAndHandleWritesGoToTheirDescriptors) {
    pc_test::Captured cap;
    pc::VirtualPc m(cap.config());
    m.dos().display_char('X');
    ASSERT_TRUE(m.dos().write(1, "a$b", 3).ok());  // 40h: '$' is an ordinary byte
    ASSERT_TRUE(m.dos().write(2, "err", 3).ok());
    EXPECT_EQ(cap.out_text(), "Xa$b");
    EXPECT_EQ(cap.err_text(), "err");
}

TEST(DosConsole, StandardHandlesAreNeverClosed) {
    pc_test::Captured cap;
    pc::VirtualPc m(cap.config());
    for (uint16_t h = 0; h <= 2; ++h) EXPECT_TRUE(m.dos().close(h).ok());
    ASSERT_TRUE(m.dos().write(1, "still", 5).ok());
    EXPECT_EQ(cap.out_text(), "still");
    EXPECT_NE(fcntl(cap.out, F_GETFD), -1);  // the host descriptor is open too
}

}  // namespace
