// A cursor key typed on the terminal reaches the program as that key, not as Esc and two
// letters: Flicka's playback ends on Esc, so an arrow read as one would stop it.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>
#include <cstdint>
#include <string>
#include "pc/virtual_pc.h"
#include "pc_test_util.h"

namespace {

struct Case {
    const char* bytes;
    uint16_t key;  // scan code in the high byte, 0 below: an extended key
};

class ArrowFromTerminal : public ::testing::TestWithParam<Case> {};

// The key after the arrow comes in the same read, or in a later one (the sequence then
// ends the bytes read).
TEST_P(ArrowFromTerminal, ComesAsItsScanCodeAndTheNextKeyAsItself) {
    for (bool together : {true, false}) {
        SCOPED_TRACE(together ? "one read" : "two reads");
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        pc_test::Captured cap;
        pc::MachineConfig config = cap.config();
        config.in_fd = slave;
        {
            pc::VirtualPc m(config);
            auto key = [&m](uint8_t ah) {
                pc::Regs r;
                r.ah = ah;
                m.int16(r);
                return r;
            };
            ASSERT_TRUE(key(0x01).zero);  // the keyboard takes the terminal (raw mode) at its first poll
            auto type = [master](const std::string& bytes) {
                ASSERT_EQ(::write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
            };
            type(std::string(GetParam().bytes) + (together ? "x" : ""));
            EXPECT_EQ(key(0x00).ax, GetParam().key);
            if (!together) type("x");
            EXPECT_EQ(key(0x00).ax, 0x2D78);  // scan code of X, 'x'
            EXPECT_TRUE(key(0x01).zero);      // nothing else: no Esc, no '[' left over
            m.shutdown();
        }
        ::close(master);
        ::close(slave);
    }
}

INSTANTIATE_TEST_SUITE_P(Keyboard, ArrowFromTerminal,
                         ::testing::Values(Case{"\x1b[A", 0x4800}, Case{"\x1b[B", 0x5000}, Case{"\x1b[C", 0x4D00},
                                           Case{"\x1b[D", 0x4B00}, Case{"\x1bOA", 0x4800}, Case{"\x1bOD", 0x4B00}));

}  // namespace
