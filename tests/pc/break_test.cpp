#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include "pc/keyboard.h"
#include "pc/virtual_pc.h"
#include "pc_test_util.h"

namespace {

struct Break : ::testing::Test {
    pc_test::Captured cap;
    int runs = 0;
};

TEST_F(Break, SigintRunsTheCtrlBreakRoutineAndTheProcessGoesOn) {
    pc::VirtualPc m(cap.config());
    m.dos().set_vector(0x1B, m.install_routine([this] { ++runs; }));
    ASSERT_EQ(raise(SIGINT), 0);
    EXPECT_EQ(runs, 0);  // taken at the machine's next call
    m.peek16(0x40, 0x1A);
    EXPECT_EQ(runs, 1);
    usleep(1100 * 1000);          // (a second SIGINT within a second would end the process)
    ASSERT_EQ(raise(SIGINT), 0);  // and again: the handler stays in place
    m.service();
    EXPECT_EQ(runs, 2);
}

TEST_F(Break, CtrlCKeyRunsVector23AtConsoleStatus) {
    pc::VirtualPc m(cap.config());
    m.dos().set_vector(0x23, m.install_routine([this] { ++runs; }));
    m.keyboard().push(0x2E03);
    m.keyboard().push(0x1E61);
    EXPECT_TRUE(m.dos().console_status());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(m.dos().input_no_echo(), 'a');  // the Ctrl-C itself was taken
}

TEST_F(Break, DirectConsoleInputHandsCtrlCOverAsACharacter) {
    pc::VirtualPc m(cap.config());
    m.dos().set_vector(0x23, m.install_routine([this] { ++runs; }));
    m.keyboard().push(0x2E03);
    uint8_t c = 0;
    ASSERT_TRUE(m.dos().direct_console_input(c));
    EXPECT_EQ(c, 0x03);
    EXPECT_EQ(runs, 0);
}

TEST_F(Break, ScriptedBreaksReachTheirVectors) {
    pc::MachineConfig config = cap.config();
    config.keys = "0.1s:ctrl-break,0.2s:ctrl-c";
    pc::VirtualPc m(config);
    int breaks = 0;
    m.dos().set_vector(0x1B, m.install_routine([&breaks] { ++breaks; }));
    m.dos().set_vector(0x23, m.install_routine([this] { ++runs; }));
    for (int i = 0; i < 100000 && runs == 0; ++i) m.dos().console_status();
    EXPECT_EQ(breaks, 1);
    EXPECT_EQ(runs, 1);
}

TEST_F(Break, WithoutAHandlerCtrlCEndsTheProgram) {
    pc::VirtualPc m(cap.config());
    m.keyboard().push(0x2E03);
    EXPECT_THROW(m.dos().console_status(), pc::ProgramExit);
    // Ctrl-Break with DOS's own 1Bh handler: the next console call ends it.
    ASSERT_EQ(raise(SIGINT), 0);
    EXPECT_THROW(m.dos().print_string("x$"), pc::ProgramExit);
    EXPECT_EQ(cap.out_text(), "");
}

}  // namespace

namespace {

TEST(BreakDuringFileWork, SigintIsTakenAtTheNextFileCall) {
    pc_test::Captured cap;
    pc::VirtualPc m(cap.config());
    int runs = 0;
    m.dos().set_vector(0x1B, m.install_routine([&runs] { ++runs; }));
    auto h = m.dos().create((cap.dir / "copy.bin").c_str());
    ASSERT_TRUE(h.ok());
    ASSERT_EQ(raise(SIGINT), 0);
    m.dos().write(uint16_t(h.value), "data", 4);  // a copy loop that never polls
    EXPECT_EQ(runs, 1);
}

}  // namespace

namespace {

// DOS checks for a break at every call (BREAK ON): a program without a Ctrl-C routine of
// its own ends at the next one; one with a routine has it run for a typed Ctrl-C even in
// a copy loop that makes no console call.
TEST(BreakAtEveryCall, TypedCtrlCAtAFileCallRunsTheProgramsRoutine) {
    pc_test::Captured cap;
    pc::VirtualPc m(cap.config());
    auto h = m.dos().create((cap.dir / "copy.bin").c_str());
    ASSERT_TRUE(h.ok());
    m.keyboard().push(0x2E03);
    m.dos().write(uint16_t(h.value), "data", 4);
    EXPECT_TRUE(m.keyboard().waiting()) << "without a routine of the program's, Ctrl-C stays a key";
    int runs = 0;
    m.dos().set_vector(0x23, m.install_routine([&runs] { ++runs; }));
    m.dos().write(uint16_t(h.value), "data", 4);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(m.keyboard().waiting());
}

TEST(BreakAtEveryCall, WithoutAHandlerABreakEndsTheProgramAtItsNextPoll) {
    pc_test::Captured cap;
    pc::MachineConfig config = cap.config();
    config.keys = "0s:ctrl-break";
    pc::VirtualPc m(config);
    EXPECT_THROW(m.in8(0x3DA), pc::ProgramExit);  // a retrace wait that prints nothing
    m.in8(0x3DA);                                 // taken once
}

}  // namespace
