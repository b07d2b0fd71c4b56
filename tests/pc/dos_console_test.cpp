/*
 * Checks what a program's console output becomes on the host: text ended by a dollar sign, single
 * characters, writes to handles, and output that is held back before it is written. Each test
 * builds a VirtualPc over the descriptors of a Captured, prints through dos() and compares the
 * captured text. With hold_output set, the moment of reading matters, since text still held does
 * not show in the capture.
 */
#include <gtest/gtest.h>
#include <functional>
#include "pc/clock.h"
#include "pc/virtual_pc.h"
#include "pc_test_util.h"

namespace {

// The text is a std::string because one case has a NUL inside, which a plain char pointer would
// take for the end.
struct DollarCase { const char* name; std::string text; std::string printed; };

class DollarRule : public ::testing::TestWithParam<DollarCase> {};

TEST_P(DollarRule, PrintsUpToTheFirstDollar) {
    pc_test::Captured cap;
    pc::VirtualPc m(cap.config());
    // The size is the limit for text that has no dollar: "abc" stops after 3 bytes.
    m.dos().print_string(GetParam().text.c_str(), GetParam().text.size());
    EXPECT_EQ(cap.out_text(), GetParam().printed);
}

// The explicit lengths keep the NUL: A, NUL, B, CR, LF and '$' make 6 bytes, and the 5 before the
// dollar are printed. The case names become parts of test names, so they must be unique and hold
// letters, digits and underscores only.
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

// Standard output that is no terminal is held back and written in larger pieces; standard
// error shares the file here, so that the order of the two shows too.
struct Held {
    // Must stay above m, whose initializer calls config(), which reads cap.
    pc_test::Captured cap;
    pc::VirtualPc m{config()};
    pc::MachineConfig config() {
        pc::MachineConfig c = cap.config();
        c.hold_output = true;
        c.err_fd = c.out_fd;
        return c;
    }
};

TEST(HeldOutput, GoesOutBeforeWhatComesAfterIt) {
    struct Case {
        const char* name;
        std::function<void(Held&)> then;
        // Null where the expected text is too long to spell out; the loop below then builds it.
        const char* file;  // what the file holds after it
    };
    const Case cases[] = {
        {"nothing yet", [](Held&) {}, ""},
        {"more of it", [](Held& h) { h.m.dos().print_string("b$"); }, ""},
        {"standard error", [](Held& h) { ASSERT_TRUE(h.m.dos().write(2, "E", 1).ok()); }, "aE"},
        {"a message of the machine's", [](Held& h) { h.m.note("pcrun: %s", "N"); }, "apcrun: N"},
        {"a file call", [](Held& h) { h.m.dos().close(7); }, "a"},
        {"a wait", [](Held& h) { h.m.wait_until_us(h.m.time_us() + 10, h.m.time_us()); }, "a"},
        {"a wait for a key", [](Held& h) { h.m.wait_for_input(); }, "a"},
        {"its age", [](Held& h) {
             // Ages the held "a" by the full limit, so the next print sends out both letters.
             h.m.clock().advance(pc::Dos::kHeldUs);
             h.m.dos().print_string("b$");
         }, "ab"},
        {"its size", [](Held& h) {
             const std::string more(pc::Dos::kHeldBytes, 'b');
             h.m.dos().print_string(more.c_str(), more.size());
         }, nullptr},
        {"the program's end", [](Held& h) { pc::OutputAtEnd end(h.m.dos()); }, "a"},
        {"the machine's end", [](Held& h) { h.m.shutdown(); }, "a"},
    };
    for (const Case& k : cases) {
        // A new machine for each case, so nothing held passes to the next. The file is read while
        // h still lives; the flush at its destruction can't stand in for the one under test.
        Held h;
        h.m.dos().print_string("a$");
        k.then(h);
        const std::string file = h.cap.out_text();
        if (k.file) EXPECT_EQ(file, k.file) << k.name;
        else EXPECT_EQ(file, "a" + std::string(pc::Dos::kHeldBytes, 'b')) << k.name;
    }
}

TEST(HeldOutput, TheMachinesEndWritesWhatIsLeft) {
    pc_test::Captured cap;
    {
        // The block destroys the machine, with no shutdown() call, before the capture is read.
        pc::MachineConfig c = cap.config();
        c.hold_output = true;
        pc::VirtualPc m(c);
        m.dos().print_string("left$");
    }
    EXPECT_EQ(cap.out_text(), "left");
}

}  // namespace
