// pcrun as a person runs it: options, the programs in-process, the terminal afterwards.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "pc_test_util.h"

namespace {

struct Outcome {
    // Stays -1 until the child has been waited for. A child killed by signal n gives 128 + n, as
    // in a shell.
    int code = -1;
    std::string out, err;
};

// Runs pcrun with the given words; standard input is `in_fd` (or /dev/null).
Outcome pcrun(const std::vector<std::string>& words, int in_fd = -1) {
    pc_test::ScratchDir dir;
    std::string out = dir / "out", err = dir / "err";
    pid_t child = fork();
    if (child == 0) {
        int in = in_fd >= 0 ? in_fd : ::open("/dev/null", O_RDONLY);
        dup2(in, 0);
        // Output goes to files, not pipes: a pipe nobody reads could fill up, and the child would
        // block while the parent waits for it to end.
        dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        std::vector<char*> argv{const_cast<char*>(PCRUN)};
        for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);
        execv(PCRUN, argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and the unwritten output
        // that fork copied from the test process.
        _exit(127);
    }
    Outcome r;
    int status = 0;
    waitpid(child, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = dir.read("out");
    r.err = dir.read("err");
    return r;
}

TEST(Pcrun, OptionErrorsAreClear) {
    struct Case { std::vector<std::string> words; std::string message; };
    // The window messages stop before the example size, since the check below compares only how
    // the error text begins.
    const Case cases[] = {
        {{"--frobnicate", "--", "torvo"}, "pcrun: unknown option --frobnicate"},
        {{"--clock", "sideways", "--", "torvo"}, "pcrun: --clock takes real or virtual"},
        {{"--memory", "lots", "--", "torvo"}, "pcrun: --memory takes a number of KB"},
        {{"--keys", "1s:hyperspace", "--", "torvo"}, "pcrun: --keys: unknown key \"hyperspace\""},
        {{"--keys"}, "pcrun: --keys needs a value"},
        {{"--scale", "blurry", "--", "torvo"}, "pcrun: --scale takes nearest, sharp or linear"},
        {{"--window", "640", "--", "torvo"}, "pcrun: --window takes a size such as"},
        {{"--window", "8x6", "--", "torvo"}, "pcrun: --window takes a size such as"},
        {{"--record-format", "gif", "--", "torvo"}, "pcrun: --record-format takes ppm or png"},
        {{"--headless", "--", "doom"}, "pcrun: unknown program doom"},
        {{"--headless"}, "usage: pcrun"},
    };
    for (const Case& c : cases) {
        Outcome r = pcrun(c.words);
        EXPECT_EQ(r.code, 2) << c.message;
        // rfind with position 0 matches at the very start or not at all, so nothing may be printed
        // before the message.
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    }
}

TEST(Pcrun, HelpListsEveryOption) {
    // Help that was asked for goes to standard output with code 0, while the option errors go to
    // standard error with code 2.
    Outcome r = pcrun({"--help"});
    EXPECT_EQ(r.code, 0);
    for (const char* o : {"--headless", "--clock", "--keys", "--memory", "--record", "--no-xms", "--scale",
                          "--window", "Alt+Enter", "F11", "Ctrl+F5"})
        EXPECT_NE(r.out.find(o), std::string::npos) << o;
}

TEST(Pcrun, TerminalIsRestoredAfterAFatalError) {
    int master = -1, slave = -1;
    // The parent keeps both ends open, so the terminal and its settings outlive the child and can
    // be read afterwards.
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    Outcome r = pcrun({"--headless", "--clock", "virtual", "--", "torvo", "no-such-stream.m1v"}, slave);
    // Code 1 stands for a program that failed to run through, as against 2 for bad options.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("no-such-stream.m1v"), std::string::npos) << r.err;
    termios t{};
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    // Line editing, echo and the interrupt key are on in a fresh terminal. Reading single keys
    // usually means turning such modes off, so the error path has to leave them on again.
    EXPECT_TRUE(t.c_lflag & ICANON);
    EXPECT_TRUE(t.c_lflag & ECHO);
    EXPECT_NE(t.c_cc[VINTR], _POSIX_VDISABLE);
    ::close(master);
    ::close(slave);
}

}  // namespace
