/*
 * Checks the process side of the machine's DOS: command tail, time, date, exit and interrupt
 * vectors. Each test, and each command-line case, builds its own machine, so nothing set in one
 * reaches the next. The tail is read both from the prefix in machine memory and through its
 * accessor, and the two have to agree.
 */
#include <gtest/gtest.h>
#include <string>
#include "pc/clock.h"
#include "pc/virtual_pc.h"
#include "pc_test_util.h"

namespace {

// The byte at offset 0x80 of the prefix is the tail's length and the text follows from 0x81, so
// the end mark is not needed to read it.
std::string psp_tail(pc::VirtualPc& m) {
    const uint8_t* psp = m.far_ptr(m.dos().psp_segment(), 0);
    return std::string(reinterpret_cast<const char*>(psp + 0x81), psp[0x80]);
}

TEST(DosProcess, CommandTailIsArgvJoinedByOneBlank) {
    pc_test::Captured cap;
    struct Case { std::vector<std::string> args; std::string tail; };
    // The length byte stops at 255, so 300 characters are cut to the blank plus 254 of them. An
    // empty word still gets its blank, which gives two in a row.
    const Case cases[] = {
        {{}, ""},
        {{"movie.avi"}, " movie.avi"},
        {{"in.avi", "notes.txt", "out.avi"}, " in.avi notes.txt out.avi"},
        {{"a", "", "b"}, " a  b"},
        {{std::string(300, 'x')}, " " + std::string(254, 'x')},
    };
    for (const Case& c : cases) {
        pc::VirtualPc m(cap.config());
        std::vector<std::string> words{"prog"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        // These pointers lead into words, which must not grow or go away while argv is in use.
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        m.dos().set_command_line(int(argv.size()), argv.data());
        EXPECT_EQ(psp_tail(m), c.tail);
        EXPECT_EQ(std::string(m.dos().command_tail()), c.tail);
        const uint8_t* psp = m.far_ptr(m.dos().psp_segment(), 0);
        EXPECT_EQ(psp[0x81 + c.tail.size()], 0x0D);
    }
}

TEST(DosProcess, VirtualTimeOfDayFollowsTheClock) {
    pc_test::Captured cap;
    pc::VirtualPc m(cap.config());
    m.clock().advance(3723'450'000ull);  // 1 h 2 min 3.45 s
    pc::TimeOfDay t = m.dos().time_of_day();
    EXPECT_EQ(t.hours, 1);
    EXPECT_EQ(t.minutes, 2);
    EXPECT_EQ(t.seconds, 3);
    EXPECT_EQ(t.hundredths, 45);
}

TEST(DosProcess, SetDateRefusesTheDesqviewProbe) {
    pc_test::Captured cap;
    pc::VirtualPc m(cap.config());
    // Read as a date this is year 17477, month 83, day 81. The refusal is 0xFF, which 29 February
    // also gets in 1994 but not in the leap year 1996.
    EXPECT_EQ(m.dos().set_date(0x4445, 0x53, 0x51), 0xFF);
    EXPECT_EQ(m.dos().set_date(1994, 2, 29), 0xFF);
    EXPECT_EQ(m.dos().set_date(1996, 2, 29), 0x00);
}

TEST(DosProcess, ExitThrowsTheCode) {
    pc_test::Captured cap;
    pc::VirtualPc m(cap.config());
    try {
        m.dos().exit(3);
        FAIL();
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.code, 3);
    }
}

TEST(DosProcess, VectorsStartAtDosAndKeepWhatIsSet) {
    pc_test::Captured cap;
    pc::VirtualPc m(cap.config());
    pc::FarPtr dos_break = m.dos().get_vector(0x1B);
    EXPECT_FALSE(m.is_routine(dos_break));
    pc::FarPtr mine = m.install_routine([] {});
    m.dos().set_vector(0x1B, mine);
    EXPECT_EQ(m.dos().get_vector(0x1B), mine);
    m.dos().set_vector(0x1B, dos_break);
    EXPECT_EQ(m.dos().get_vector(0x1B), dos_break);
}

}  // namespace
