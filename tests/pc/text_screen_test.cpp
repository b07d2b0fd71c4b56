/*
 * Checks the machine's 80x25 text screen, kept in memory at segment B800h, against what reaches
 * the user's terminal. Text goes in through DOS print calls and INT 10h; the tests then read back
 * cells, rows and cursor from the model, and drain the pseudo-terminal for the bytes shown. The
 * model follows console output only when the output descriptor is a terminal, so the fixture
 * points it at the slave end.
 */
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <string>
#include "pc/virtual_pc.h"
#include "pc/video/text_screen.h"
#include "pc_test_util.h"

namespace {

// A pseudo-terminal standing in for the user's terminal; what the machine shows
// on it is drained so writes never block.
struct Pty {
    int master = -1, slave = -1;
    Pty() { EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0); }
    ~Pty() { ::close(master); ::close(slave); }
    // Collects output until 20 ms pass with nothing new. The set and the timeout are rebuilt on
    // each round because select() may change both.
    std::string drain() {
        std::string s;
        char buf[4096];
        for (;;) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(master, &set);
            timeval tv{0, 20000};
            if (select(master + 1, &set, nullptr, nullptr, &tv) <= 0) break;
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            s.append(buf, size_t(n));
        }
        return s;
    }
};

// Standard output on the pseudo-terminal.
struct OnTerminal : ::testing::Test {
    Pty pty;
    pc_test::Captured cap;
    pc::MachineConfig config() {
        pc::MachineConfig c = cap.config();
        c.out_fd = pty.slave;
        return c;
    }
};

// A cell is two bytes, character then attribute: row 3, column 10 is at (3 * 80 + 10) * 2 = 500.
char cell(pc::VirtualPc& m, int row, int col) { return char(*m.far_ptr(0xB800, uint16_t((row * 80 + col) * 2))); }

using TextScreen = OnTerminal;

TEST_F(TextScreen, ConsoleOutputLandsInTheModelOnlyOnATerminal) {
    {
        pc::VirtualPc m(config());
        // The $ ends the string and is not printed, so "second" leaves the cursor at column 6.
        m.dos().print_string("FLICKA.AVI\r\nsecond$");
        EXPECT_EQ(cell(m, 0, 0), 'F');
        EXPECT_EQ(m.text().row_text(1).substr(0, 6), "second");
        EXPECT_EQ(m.text().row(), 1);
        EXPECT_EQ(m.text().column(), 6);
        EXPECT_NE(pty.drain().find("FLICKA.AVI"), std::string::npos);  // and shown on the terminal
    }
    pc::VirtualPc redirected(cap.config());
    redirected.dos().print_string("FLICKA.AVI\r\n$");
    EXPECT_EQ(cell(redirected, 0, 0), ' ');
    EXPECT_EQ(cap.out_text(), "FLICKA.AVI\r\n");
}

TEST_F(TextScreen, WrapsAtColumn80AndScrollsAtRow25) {
    pc::VirtualPc m(config());
    // 80 of the 85 characters fill row 0 and five go on to row 1, which leaves the cursor at
    // column 5.
    std::string line(85, 'x');
    line += "$";
    m.dos().print_string(line.c_str());
    EXPECT_EQ(m.text().row(), 1);
    EXPECT_EQ(m.text().column(), 5);
    // The terminal wraps there too, whatever its width.
    std::string shown = pty.drain();
    size_t at = shown.find(std::string(80, 'x'));
    ASSERT_NE(at, std::string::npos);
    // Eight characters hold the newline, the five x and up to two carriage returns.
    std::string after = shown.substr(at + 80, 8);
    after.erase(std::remove(after.begin(), after.end(), '\r'), after.end());  // the pty adds CRs
    EXPECT_EQ(after.substr(0, 6), "\nxxxxx");
    for (int i = 0; i < 30; ++i) {
        std::string s = "line " + std::to_string(i) + "\r\n$";
        m.dos().print_string(s.c_str());
        pty.drain();
    }
    EXPECT_EQ(m.text().row(), 24);
    EXPECT_EQ(m.text().row_text(23).substr(0, 7), "line 29");
    EXPECT_EQ(m.text().row_text(0).substr(0, 7), "line 6 ");  // lines 0-5 and the x rows scrolled off
}

TEST_F(TextScreen, BiosTextFunctionsActOnTheModelAndTheTerminal) {
    pc::VirtualPc m(config());
    m.dos().print_string("junk on the screen$");
    pc::Regs r;
    r.ah = 0x06;  // scroll 25 lines: clear
    r.al = 25;
    r.bh = 0x07;
    r.dh = 24;
    r.dl = 79;
    m.int10(r);
    EXPECT_EQ(m.text().row_text(0), std::string(80, ' '));
    r = {};
    r.ah = 0x02;
    r.dh = 3;
    r.dl = 10;
    m.int10(r);
    std::string shown = pty.drain();
    // Terminal positions count from 1, BIOS ones from 0, so row 3, column 10 is sent as 4;11.
    EXPECT_NE(shown.find("\x1b[4;11H"), std::string::npos);
    m.dos().display_char('Q');
    EXPECT_EQ(cell(m, 3, 10), 'Q');
    EXPECT_EQ(m.peek16(0x40, 0x50), 0x030B);  // BIOS cursor word: row 3, column 11
    r = {};
    r.ah = 0x03;
    m.int10(r);
    EXPECT_EQ(r.dh, 3);
    EXPECT_EQ(r.dl, 11);
    const char text[] = "Hi";
    // The string call below takes its text from ES:BP, which is set to this address.
    std::memcpy(m.far_ptr(0x0400, 0), text, 2);
    r = {};
    r.ah = 0x13;
    r.al = 1;  // move the cursor
    r.bl = 0x1F;
    r.cx = 2;
    r.dh = 10;
    r.dl = 78;
    r.es = 0x0400;
    r.bp = 0;
    m.int10(r);
    EXPECT_EQ(cell(m, 10, 78), 'H');
    EXPECT_EQ(cell(m, 10, 79), 'i');
    EXPECT_EQ(*m.far_ptr(0xB800, (10 * 80 + 79) * 2 + 1), 0x1F);
    // The two characters fill columns 78 and 79, so the cursor wraps to the start of row 11.
    EXPECT_EQ(m.text().row(), 11);
    EXPECT_EQ(m.text().column(), 0);
    r = {};
    r.ax = 0x0003;  // mode 3 clears
    m.int10(r);
    EXPECT_EQ(cell(m, 10, 78), ' ');
}

}  // namespace
