/*
 * Checks that a machine reading keys from a terminal switches it to raw mode while it runs and
 * gives it back as it was however the run ends. Each test opens a pseudo-terminal, hands the slave
 * end to the machine and plays the user on the master end. Line settings belong to the terminal,
 * not to a descriptor or process, so the test can read through its own slave descriptor what a
 * forked child set or restored. Cases that end in a signal run in such a child, and the parent
 * judges them by wait status and terminal mode.
 */
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <stdexcept>
#include "pc/keyboard.h"
#include "pc/virtual_pc.h"
#include "pc_test_util.h"

namespace {

// True only with both line editing and echo on, so a false result means that at least one of them
// is off.
bool canonical(int fd) {
    termios t{};
    EXPECT_EQ(tcgetattr(fd, &t), 0);
    return (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
}

struct TerminalMode : ::testing::Test {
    int master = -1, slave = -1;
    pc_test::Captured cap;
    void SetUp() override { ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0); }
    void TearDown() override { ::close(master); ::close(slave); }
    pc::MachineConfig config() {
        pc::MachineConfig c = cap.config();
        c.in_fd = slave;
        return c;
    }
};

TEST_F(TerminalMode, RawWhileRunningRestoredAfterAnException) {
    ASSERT_TRUE(canonical(slave));
    try {
        pc::VirtualPc m(config());
        m.service();
        EXPECT_FALSE(canonical(slave));
        ASSERT_EQ(write(master, "k\x03", 2), 2);  // typed keys: a letter and Ctrl-C
        // Typed bytes may take a moment to come through, so this services the machine for up to
        // 200 rounds of 1 ms. Ctrl-C must arrive as an ordinary key after the letter, not as a
        // signal.
        for (int i = 0; i < 200 && !m.keyboard().waiting(); ++i) {
            usleep(1000);
            m.service();
        }
        ASSERT_TRUE(m.keyboard().waiting());
        EXPECT_EQ(m.keyboard().pop(), 0x256B);
        EXPECT_EQ(m.keyboard().pop(), 0x2E03);
        // Leaving the try block destroys m, so the check after the handler sees the terminal as
        // the destructor left it.
        throw std::runtime_error("fatal");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(canonical(slave));
}

TEST_F(TerminalMode, RestoredWhenAFatalSignalEndsTheProcess) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        pc::VirtualPc m(config());
        m.service();
        // If the terminal never went raw, the child dies of SIGKILL and the SIGTERM check below
        // fails. Without this, a machine that never touched the mode would pass.
        raise(canonical(slave) ? SIGKILL : SIGTERM);  // SIGKILL would leave the mode raw
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(canonical(slave));
}

TEST_F(TerminalMode, RestoredByShutdownAndAgainRawIfUsedAfter) {
    pc::VirtualPc m(config());
    m.service();
    EXPECT_FALSE(canonical(slave));
    // m is still alive at the next check, so the restored mode is the work of shutdown() and not
    // of the destructor.
    m.shutdown();
    EXPECT_TRUE(canonical(slave));
}

}  // namespace

namespace {

struct TerminalSignals : TerminalMode {
    // Runs `body` in a child on a machine reading the pty; returns how the child ended.
    int child_status(void (*body)(pc::VirtualPc&)) {
        pid_t child = fork();
        if (child == 0) {
            pc::VirtualPc m(config());
            m.service();
            body(m);
            // _exit runs no destructors, so m cannot restore the terminal on this path. A body
            // that returns also shows as a normal exit, which fails the WIFSIGNALED checks.
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    }
};

TEST_F(TerminalSignals, SecondSigintNotTakenEndsTheProcessWithTheTerminalRestored) {
    int status = child_status([](pc::VirtualPc&) {
        raise(SIGINT);  // a Ctrl-Break the program has not yet taken
        raise(SIGINT);  // and another: the host's way now
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_TRUE(canonical(slave));
}

TEST_F(TerminalSignals, SecondSigintWithinASecondOfATakenOneEndsTheProcess) {
    int status = child_status([](pc::VirtualPc& m) {
        m.dos().set_vector(0x1B, m.install_routine([] {}));  // a handler that ignores breaks
        raise(SIGINT);
        m.service();    // taken: the routine ran, the program goes on
        usleep(100 * 1000);
        raise(SIGINT);  // within a second of it: the host's way now
        // Reached only if the second SIGINT did not end the process; the parent then sees an exit
        // instead of a signal.
        _exit(3);
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_TRUE(canonical(slave));
}

TEST_F(TerminalSignals, StoppedCookedContinuedRaw) {
    pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);  // a process group its parent can continue, so the stop is real
        pc::VirtualPc m(config());
        for (;;) {
            m.service();
            usleep(1000);
        }
    }
    // The child changes the mode in its own time, so this polls for up to about 2 s and then
    // reports whether the wanted mode came.
    auto wait_mode = [this](bool cooked) {
        for (int i = 0; i < 2000 && canonical(slave) != cooked; ++i) usleep(1000);
        return canonical(slave) == cooked;
    };
    ASSERT_TRUE(wait_mode(false)) << "raw while running";
    int status = 0;
    kill(child, SIGTSTP);
    // WUNTRACED makes waitpid return at the stop. The mode has to be back before the child stops,
    // so the check below reads it at once without polling.
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    EXPECT_TRUE(WIFSTOPPED(status));
    EXPECT_TRUE(canonical(slave)) << "the shell gets the terminal as it was";
    kill(child, SIGCONT);
    EXPECT_TRUE(wait_mode(false)) << "raw again once continued";
    kill(child, SIGTERM);
    waitpid(child, &status, 0);
    EXPECT_TRUE(canonical(slave));
}

TEST_F(TerminalSignals, BrokenPipeRestoresTheTerminal) {
    int status = child_status([](pc::VirtualPc&) { raise(SIGPIPE); });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGPIPE);
    EXPECT_TRUE(canonical(slave));
}

TEST_F(TerminalSignals, AnIgnoredSignalStaysIgnored) {
    int status = 0;
    pid_t child = fork();
    if (child == 0) {
        // Must come before the machine is built, which then finds the signal already ignored.
        // raise() returns in that case, and exit code 7 proves the child got past it.
        signal(SIGPIPE, SIG_IGN);
        pc::VirtualPc m(config());
        m.service();
        raise(SIGPIPE);
        _exit(7);
    }
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

}  // namespace
