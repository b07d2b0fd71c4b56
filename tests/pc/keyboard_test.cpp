/*
 * Checks the machine's keyboard from its sources to its readers. Keys come from a script, from
 * piped bytes or from push, and are read through int 16h and the DOS console calls; scripted and
 * pushed keys pass through a ring buffer in machine memory. Time is virtual: polling moves it on,
 * a waiting read jumps to the next scripted key, and a wait that no input can end gets Esc.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include "pc/clock.h"
#include "pc/keyboard.h"
#include "pc/virtual_pc.h"
#include "pc_test_util.h"

namespace {

// The words at 40:1A and 40:1C are the buffer's head and tail; equal means empty.
bool key_waits(pc::VirtualPc& m) { return m.peek16(0x40, 0x1A) != m.peek16(0x40, 0x1C); }

TEST(Keyboard, ScriptedKeyReachesInt16AndDirectConsoleInput) {
    pc_test::Captured cap;
    pc::MachineConfig config = cap.config();
    // The times count from the start, not from the key before: a and esc are both due at 0.5 s, so
    // esc can be read straight after a without more polling.
    config.keys = "0.5s:a,0.5s:esc,1s:s";
    pc::VirtualPc m(config);
    EXPECT_FALSE(key_waits(m));
    // Polling moves the virtual clock on until the keys are due.
    int polls = 0;
    while (!key_waits(m) && polls < 1000000) ++polls;
    ASSERT_TRUE(key_waits(m));
    EXPECT_GE(m.clock().peek_us(), 500000u);
    pc::Regs r;
    r.ah = 0x01;
    m.int16(r);
    EXPECT_FALSE(r.zero);
    EXPECT_EQ(r.ax, 0x1E61);  // scan code of A, 'a'; still in the buffer
    r = {};
    r.ah = 0x00;
    m.int16(r);
    EXPECT_EQ(r.ax, 0x1E61);
    uint8_t c = 0;
    ASSERT_TRUE(m.dos().direct_console_input(c));
    EXPECT_EQ(c, 0x1B);
    EXPECT_FALSE(m.dos().direct_console_input(c));  // 's' is not due yet
    while (!m.dos().direct_console_input(c)) {}
    EXPECT_EQ(c, 's');
}

TEST(Keyboard, BufferLivesInTheBiosDataArea) {
    pc_test::Captured cap;
    pc::VirtualPc m(cap.config());
    EXPECT_EQ(m.peek16(0x40, 0x1A), 0x1E);
    m.keyboard().push(0x3920);
    EXPECT_EQ(m.peek16(0x40, 0x1C), 0x20);
    EXPECT_EQ(m.peek16(0x40, 0x1E), 0x3920);
    // The ring has 16 words, and one stays empty so that full differs from empty. The key already
    // there and 14 of these fill it; the other 6 are dropped.
    for (int i = 0; i < 20; ++i) m.keyboard().push(0x1E61);  // 15 fit in all
    int n = 0;
    while (m.keyboard().waiting()) { m.keyboard().pop(); ++n; }
    EXPECT_EQ(n, 15);
    EXPECT_EQ(m.peek16(0x40, 0x1A), m.peek16(0x40, 0x1C));
}

TEST(Keyboard, PipedBytesAreKeysAndTheirEndIsNoKey) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    ASSERT_EQ(write(p[1], "x\r", 2), 2);
    // With the write end closed, the reader meets the end of input after the two bytes instead of
    // waiting for more.
    close(p[1]);
    pc_test::Captured cap;
    pc::MachineConfig config = cap.config();
    config.in_fd = p[0];
    config.stdin_keys = true;
    pc::VirtualPc m(config);
    EXPECT_TRUE(m.dos().console_status());
    EXPECT_EQ(m.dos().input_no_echo(), 'x');
    uint8_t c = 0;
    ASSERT_TRUE(m.dos().direct_console_input(c));
    EXPECT_EQ(c, 0x0D);
    EXPECT_FALSE(m.dos().direct_console_input(c));
    EXPECT_FALSE(m.dos().console_status());
    EXPECT_TRUE(m.input_exhausted());
    // A read that waits for a key no one can type gets Esc instead of hanging.
    EXPECT_EQ(m.dos().input_no_echo(), 0x1B);
    pc::Regs r;
    r.ah = 0x00;
    m.int16(r);
    EXPECT_EQ(r.ax, pc::Keyboard::kEsc);
    close(p[0]);
}

TEST(Keyboard, ExtendedKeyComesAsZeroThenScanCode) {
    pc_test::Captured cap;
    pc::VirtualPc m(cap.config());
    m.keyboard().push(0x4B00);  // left arrow
    // Starts as nonzero, so the 0 expected below must have been written by the call.
    uint8_t c = 0xFF;
    ASSERT_TRUE(m.dos().direct_console_input(c));
    EXPECT_EQ(c, 0);
    ASSERT_TRUE(m.dos().direct_console_input(c));
    EXPECT_EQ(c, 0x4B);
}

TEST(Keyboard, WaitingReadAdvancesToTheNextScriptedKey) {
    pc_test::Captured cap;
    pc::MachineConfig config = cap.config();
    config.keys = "30s:enter";
    pc::VirtualPc m(config);
    EXPECT_EQ(m.dos().input_no_echo(), 0x0D);
    EXPECT_GE(m.clock().peek_us(), 30000000u);
}

}  // namespace

namespace {

TEST(Keyboard, AWaitWithNoInputLeftEndsWithEsc) {
    pc_test::Captured cap;  // standard input: /dev/null
    pc::MachineConfig config = cap.config();
    config.keys = "1s:x";
    pc::VirtualPc m(config);
    uint8_t c = 0;
    while (!m.dos().direct_console_input(c)) {}
    EXPECT_EQ(c, 'x');
    // A paused player polls for its next key; none can come.
    uint64_t polls = 0;
    while (!m.dos().direct_console_input(c)) ++polls;
    // Neither the script nor standard input has a key left, so the loop above can end only through
    // the Esc that comes after kStuckWaitUs of virtual time.
    EXPECT_EQ(c, 0x1B);
    EXPECT_GE(m.clock().peek_us(), 1000000 + pc::VirtualPc::kStuckWaitUs);
}

TEST(Keyboard, PollsBetweenWorkNeverGetTheStuckEsc) {
    pc_test::Captured cap;
    pc::VirtualPc m(cap.config());
    uint8_t c = 0;
    // Here the program does work before each poll, so no Esc may appear however many polls go by,
    // unlike in a loop that does nothing but poll.
    for (int frame = 0; frame < 2000; ++frame) {  // 100 s of playback with a poll per frame
        m.clock().advance(50000);
        m.far_ptr(0xA000, 0)[0] = uint8_t(frame);  // drawing
        EXPECT_FALSE(m.dos().direct_console_input(c)) << frame;
    }
}

}  // namespace
