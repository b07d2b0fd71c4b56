// The programs as a user runs them from a shell: pipes and standard input, a `while read`
// loop, signals, escape bytes from a file and a file name on a terminal, no display.
// Each case is a shell script run in a scratch directory, on a pseudo-terminal or with
// its output in files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <string>
#include "pc_test_util.h"
#include "tests/support/avi_writer.h"
#include "tests/support/output_so_far.h"

namespace {

struct Outcome {
    int code = -1;
    std::string out;  // standard output and error together
};

// Runs `script` with sh in `dir`; BIN and FIX name the programs and the fixtures.
Outcome run_script(const std::string& dir, const std::string& script, bool on_terminal) {
    std::string full = "cd '" + dir + "' || exit 1\nBIN='" BIN_DIR "'\nFIX='" FIXTURES "'\n" + script;
    Outcome r;
    int master = -1;
    std::string out = dir + "/.output";
    pid_t child = on_terminal ? forkpty(&master, nullptr, nullptr, nullptr) : fork();
    if (child == 0) {
        if (!on_terminal) {
            int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(::open("/dev/null", O_RDONLY), 0);
            dup2(fd, 1);
            dup2(fd, 2);
        }
        execl("/bin/sh", "sh", "-c", full.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (on_terminal) {
        char buf[4096];
        for (;;) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 30000) <= 0) break;
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;  // EIO once the script and its children have closed the terminal
            r.out.append(buf, size_t(n));
        }
        ::close(master);
    }
    int status = 0;
    waitpid(child, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (!on_terminal) {
        std::ifstream in(out, std::ios::binary);
        r.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return r;
}

// An AVI whose stream handler code is ESC [ 8 m (the terminal's "invisible" mode).
void write_crafted_avi(const std::string& path) {
    avi_writer::AviSpec spec;
    spec.video.handler = "\x1b[8m";
    spec.video.compression = avi_writer::fourcc("\x1b[8m");
    spec.chunks.push_back({"00dc", avi_writer::Bytes(32, 1)});
    avi_writer::write_file(path, avi_writer::build(spec).bytes);
}

struct Case {
    const char* name;
    bool on_terminal;
    const char* script;
    const char* expect;      // the output contains this
    const char* not_expect;  // and not this (or nullptr)
};

// The 320x240 demo stream decodes to 100 frames of 76,800 bytes after an 800-byte header.
const Case kCases[] = {
    {"a stream from a pipe decodes as from its file", false,
     "cat $FIX/mpeg/demo.m1v | $BIN/torvo -q /dev/stdin a.raw && $BIN/torvo -q $FIX/mpeg/demo.m1v b.raw &&"
     " cmp a.raw b.raw && echo same",
     "same", nullptr},
    {"a raw file from a pipe is refused", false,
     "$BIN/torvo -q $FIX/mpeg/demo.m1v b.raw; cat b.raw | $BIN/torvo /dev/stdin; echo rc=$?",
     "Couldn't open input file\nrc=1", nullptr},
    {"a while-read loop runs every line", false,
     "cp $FIX/mpeg/demo.m1v x.m1v && cp x.m1v y.m1v && ls *.m1v | while read f; do"
     " $BIN/torvo -q \"$f\" \"${f%.m1v}.raw\"; done; ls *.raw",
     "x.raw\ny.raw", nullptr},
    {"SIGINT ends raw playback, which installs no break handler", false,
     "$BIN/torvo -q $FIX/mpeg/demo.m1v b.raw; timeout 20 $BIN/pcrun --headless --keys 60s:esc -- torvo b.raw & p=$!;"
     " sleep 0.5; kill -INT $p; wait $p; echo rc=$?",
     "rc=1", nullptr},
    {"SIGINT during a silent decode keeps the raw file's whole frames", false,
     "(head -c 150000 $FIX/mpeg/demo.m1v; sleep 2; tail -c +150001 $FIX/mpeg/demo.m1v) |"
     " $BIN/torvo -q /dev/stdin cut.raw & p=$!; sleep 1; kill -INT $p; wait $p; echo rc=$?;"
     " s=$(wc -c < cut.raw); [ $s -gt 800 ] && [ $s -lt 7680800 ] && [ $(( (s - 800) % 76800 )) -eq 0 ] && echo whole",
     "rc=1\nwhole", nullptr},
    {"raw playback keeps to the display refresh", false,
     "$BIN/torvo -q $FIX/mpeg/demo.m1v b.raw; $BIN/pcrun --headless --clock virtual --keys 2s:esc -- torvo b.raw;"
     " echo; $BIN/pcrun --headless --clock virtual --keys 2s:esc -- torvo b.raw | grep -q '^\\(69\\|70\\)\\.' && echo paced",
     "paced", nullptr},
    {"no display: one line says why", false,
     "env -u DISPLAY -u WAYLAND_DISPLAY $BIN/pcrun --clock virtual -- torvo $FIX/mpeg/demo.m1v > /dev/null",
     "pcrun: no window (DISPLAY is not set): running without a display\n", nullptr},
    {"a display that cannot be reached: one line says why", false,
     "DISPLAY=:9999 $BIN/pcrun --clock virtual -- torvo $FIX/mpeg/demo.m1v > /dev/null",
     "pcrun: no window (", nullptr},
    {"--headless: no such line", false,
     "env -u DISPLAY -u WAYLAND_DISPLAY $BIN/pcrun --headless -- torvo $FIX/mpeg/demo.m1v > /dev/null; echo done",
     "done", "no window"},
    {"a handler code of escape bytes does not reach the terminal", true,
     "$BIN/flicka crafted.avi < /dev/null",
     "Compression type not supported: ?[8m", "\x1b[8m"},
    {"a file name of escape bytes does not reach the terminal", true,
     "cp crafted.avi \"$(printf '\\033[8mz.avi')\" && $BIN/flicka '*' -H < /dev/null",
     "?[8mz.avi", "\x1b[8m"},
    {"the prompt after raw playback starts on its own line", true,
     "$BIN/torvo -q $FIX/mpeg/demo.m1v b.raw; $BIN/pcrun --headless --clock virtual --keys 1s:esc -- torvo b.raw"
     " < /dev/null; printf PROMPT",
     " frames/s\r", "frames/sPROMPT"},
    {"redirected, the program's bytes stay exact", false,
     "$BIN/torvo -q $FIX/mpeg/demo.m1v b.raw; $BIN/pcrun --headless --clock virtual --keys 1s:esc -- torvo b.raw"
     " > o; printf PROMPT >> o; cat o",
     " frames/sPROMPT", nullptr},
};

TEST(ShellUse, Cases) {
    for (const Case& c : kCases) {
        pc_test::ScratchDir dir;
        write_crafted_avi(dir / "crafted.avi");
        Outcome r = run_script(dir.path, c.script, c.on_terminal);
        EXPECT_NE(r.out.find(c.expect), std::string::npos) << c.name << "\n" << r.out;
        if (c.not_expect) {
            EXPECT_EQ(r.out.find(c.not_expect), std::string::npos) << c.name << "\n" << r.out;
        }
    }
}

}  // namespace

namespace {

// Ctrl-C typed at the terminal during REMARQ's long copy stops it as Ctrl-Break does: the
// copy makes no console call, but DOS looks for a break at its file calls too.
TEST(ShellUse, CtrlCTypedDuringTheCopyStopsRemarq) {
    pc_test::ScratchDir dir;
    constexpr size_t kPiece = size_t(4) << 20;
    avi_writer::AviSpec spec;
    spec.chunks.push_back({"00db", avi_writer::Bytes(24 * kPiece, 0x5A)});
    const avi_writer::Bytes avi = avi_writer::build(spec).bytes;
    const size_t size = avi.size();
    avi_writer::write_file(dir / "big.avi", avi);
    dir.write("t.txt", "Hello");
    const std::string out = dir / "out.avi";
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    pid_t child = fork();
    if (child == 0) {
        dup2(slave, 0);
        int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        if (chdir(dir.path.c_str()) != 0) _exit(126);
        execl(BIN_DIR "/pcrun", "pcrun", "--headless", "--", "remarq", "big.avi", "t.txt", "out.avi",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    off_t typed_at = 0;
    int status = 0;
    for (int i = 0; i < 200000 && waitpid(child, &status, WNOHANG) == 0; ++i) {
        off_t written = output_so_far(dir.path);
        if (!typed_at && size_t(written) > kPiece) {
            typed_at = written;
            ASSERT_EQ(write(master, "\x03", 1), 1);
        }
        usleep(50);
    }
    if (waitpid(child, &status, WNOHANG) == 0) waitpid(child, &status, 0);
    ::close(master);
    ::close(slave);
    if (typed_at == 0 || size_t(typed_at) + 4 * kPiece >= size) GTEST_SKIP() << "the copy ended before Ctrl-C came";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(access(out.c_str(), F_OK), 0) << "no output";
    EXPECT_EQ(output_so_far(dir.path), 0) << "the partial copy is removed";
}

}  // namespace
