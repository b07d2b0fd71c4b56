// TORVO, REMARQ and Flicka started the way a shell starts them, on the host's files: a FIFO
// as the output, a text from a pipe, signals during a long copy, a full disk, a memory limit.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "tests/pc/pc_test_util.h"
#include "tests/support/avi_writer.h"

namespace {

using avi_writer::Bytes;

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}


using Scratch = pc_test::ScratchDir;

// Every name in the directory, hidden ones too.
std::set<std::string> names_in(const Scratch& dir) {
    std::set<std::string> all;
    DIR* d = opendir(dir.path.c_str());
    while (dirent* e = d ? readdir(d) : nullptr)
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") all.insert(e->d_name);
    if (d) closedir(d);
    return all;
}

struct Outcome {
    bool ended = false;  // before the deadline
    int code = -1;       // exit code, or -1 when a signal ended it
    int signal = 0;
    std::string out, err;
};

// One program run in the scratch directory: standard input /dev/null, standard output and
// error into files, `text_fd` (when given) as descriptor 3, `in_child` run before exec.
class Program {
public:
    Program(const Scratch& dir, const char* binary, const std::vector<std::string>& args, int text_fd = -1,
            const std::function<void()>& in_child = nullptr)
        : out_(dir / ".out"), err_(dir / ".err") {
        pid_ = fork();
        if (pid_ != 0) return;
        if (chdir(dir.path.c_str()) != 0) _exit(126);
        dup2(::open("/dev/null", O_RDONLY), 0);
        dup2(::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        dup2(::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        if (text_fd >= 0) dup2(dup(text_fd), 3);  // a copy without close-on-exec, even of 3 itself
        for (int sig : {SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) signal(sig, SIG_DFL);
        if (in_child) in_child();
        std::vector<char*> argv{const_cast<char*>(binary)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(binary, argv.data());
        _exit(127);
    }
    pid_t pid() const { return pid_; }
    bool running() const { return !done_; }
    // Waits up to `seconds`; a run still going then is killed (a hang).
    Outcome finish(double seconds = 60) {
        Outcome r;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        while (!done_ && waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                done_ = true;
                r.out = slurp(out_);
                return r;
            }
            usleep(1000);
        }
        done_ = true;
        r.ended = true;
        if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
        r.out = slurp(out_);
        r.err = slurp(err_);
        return r;
    }
    ~Program() {
        if (!done_) finish(5);
    }
private:
    std::string out_, err_;
    pid_t pid_ = -1;
    bool done_ = false;
};

Outcome run(const Scratch& dir, const char* binary, const std::vector<std::string>& args, int text_fd = -1,
            const std::function<void()>& in_child = nullptr, double seconds = 60) {
    return Program(dir, binary, args, text_fd, in_child).finish(seconds);
}

void limit(int resource, rlim_t bytes) {
    rlimit l{bytes, bytes};
    setrlimit(resource, &l);
}

// A small AVI of 8x4 DIB frames, and REMARQ's closing line for an output name.
Bytes small_avi() {
    avi_writer::AviSpec spec;
    for (int i = 0; i < 4; ++i) spec.chunks.push_back({"00db", Bytes(32, uint8_t(17 * i + 1))});
    return avi_writer::build(spec).bytes;
}

std::string remarq_success(const std::string& shown) {
    return "\r\nWriting " + shown + "\r\n\r\nUse Flicka to display comment text in " + shown + "\r\n\r\n";
}

// The text of the comment REMARQ wrote into an AVI.
std::string comment_of(const std::string& avi) {
    size_t at = avi.find("ptxt");
    if (at == std::string::npos || at + 8 > avi.size()) return "(no comment)";
    uint32_t size = uint8_t(avi[at + 4]) | uint8_t(avi[at + 5]) << 8 | uint8_t(avi[at + 6]) << 16 |
                    uint32_t(uint8_t(avi[at + 7])) << 24;
    return avi.substr(at + 8, size);
}

// A pipe whose read end a child gets as descriptor 3 ("/dev/fd/3", as the shell's <(...)),
// filled from a thread until `bytes` are in or the reader has gone.
struct TextPipe {
    int read_end = -1;
    std::thread writer;
    explicit TextPipe(std::string bytes) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;  // the child holds no write end
        read_end = fds[0];
        int w = fds[1];
        writer = std::thread([w, bytes = std::move(bytes)] {
            signal(SIGPIPE, SIG_IGN);
            for (size_t done = 0; done < bytes.size();) {
                ssize_t n = ::write(w, bytes.data() + done, bytes.size() - done);
                if (n <= 0) break;
                done += size_t(n);
            }
            ::close(w);
        });
    }
    ~TextPipe() {
        if (read_end >= 0) ::close(read_end);
        if (writer.joinable()) writer.join();
    }
};

// --- FIFOs and devices as outputs ---------------------------------------------------------

TEST(HostFiles, TorvoWritesItsRawFileIntoAFifo) {
    Scratch dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    std::string got;
    std::thread reader([&] { got = slurp(dir / "fifo"); });
    Outcome r = run(dir, TORVO, {"-q", DEMO_STREAM, "fifo"}, -1, nullptr, 20);
    if (!r.ended) {  // the reader still waits for a writer: let it go
        int w = ::open((dir / "fifo").c_str(), O_WRONLY | O_NONBLOCK);
        if (w >= 0) ::close(w);
    }
    reader.join();
    ASSERT_TRUE(r.ended) << "TORVO hangs on a FIFO as its output";
    EXPECT_EQ(r.code, 0) << r.err;
    ASSERT_TRUE(run(dir, TORVO, {"-q", DEMO_STREAM, "file.raw"}).ended);
    EXPECT_EQ(got, slurp(dir / "file.raw"));
}

TEST(HostFiles, RemarqRefusesAPipeOrDeviceAsItsOutput) {
    Scratch dir;
    avi_writer::write_file(dir / "in.avi", small_avi());
    dir.write("t.txt", "A comment.\r\n");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    for (const char* out : {"fifo", "/dev/null"}) {
        Outcome r = run(dir, REMARQ, {"in.avi", "t.txt", out}, -1, nullptr, 20);
        if (!r.ended) {
            int rd = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
            if (rd >= 0) ::close(rd);
        }
        ASSERT_TRUE(r.ended) << out << ": REMARQ hangs";
        EXPECT_EQ(r.code, 1) << out;
        const std::string message = "\r\nError: outfile is a pipe or device.\r\n";
        ASSERT_GE(r.out.size(), message.size()) << out;
        EXPECT_EQ(r.out.substr(r.out.size() - message.size()), message) << out;
    }
    struct stat st {};
    EXPECT_TRUE(stat((dir / "fifo").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    EXPECT_EQ(names_in(dir), (std::set<std::string>{".err", ".out", "fifo", "in.avi", "t.txt"}));
}

// --- REMARQ's text from a pipe or a device ------------------------------------------------

TEST(HostFiles, RemarqReadsATextFromAPipeToItsEnd) {
    const std::string kTooBig = "\r\n\r\nText file too big. 28000 byte limit.\r\n";
    struct Case {
        const char* name;
        std::string text;   // sent through the pipe, unless `device` is given
        const char* device;
        std::string output;  // after the title line
    } cases[] = {
        {"a short text", "Hello", nullptr, remarq_success("OUT.AVI")},
        {"text of the limit", std::string(28000, 'x'), nullptr, remarq_success("OUT.AVI")},
        {"text over the limit", std::string(28001, 'x'), nullptr, kTooBig},
        {"an empty pipe", "", nullptr, remarq_success("OUT.AVI")},
        {"an endless device", "", "/dev/zero", kTooBig},
    };
    for (const Case& c : cases) {
        Scratch dir;
        avi_writer::write_file(dir / "in.avi", small_avi());
        TextPipe text(c.text);
        Outcome r = run(dir, REMARQ, {"in.avi", c.device ? c.device : "/dev/fd/3", "out.avi"}, text.read_end);
        ASSERT_TRUE(r.ended) << c.name;
        bool success = c.output == remarq_success("OUT.AVI");
        EXPECT_EQ(r.code, success ? 0 : 1) << c.name;
        EXPECT_NE(r.out.find(c.output), std::string::npos) << c.name;
        if (success) EXPECT_EQ(comment_of(slurp(dir / "out.avi")).substr(0, c.text.size()), c.text) << c.name;
        else EXPECT_FALSE(names_in(dir).count("out.avi")) << c.name;
    }
}

// --- signals during a long REMARQ copy ----------------------------------------------------

// A long copy: an AVI whose frame data are a sparse hole of 256 MB.
constexpr off_t kLongAvi = off_t(256) << 20;

// The largest file of the directory but for the inputs: the output as it is written.
off_t written_so_far(const Scratch& dir) {
    off_t most = 0;
    for (const std::string& n : names_in(dir)) {
        struct stat st {};
        if (n != "big.avi" && stat((dir / n).c_str(), &st) == 0) most = std::max(most, off_t(st.st_size));
    }
    return most;
}

// REMARQ stopped by a signal in the middle of its copy: the process ends by that signal,
// the output's name keeps what it held before (or stays absent) and no temporary remains.
TEST(HostFiles, SignalsDuringTheCopyLeaveNoPartialOutput) {
    struct Case {
        int signal;
        bool existing_output;  // a file of the output's name is there before the run
        bool by_file_limit;    // SIGXFSZ from the kernel, at a file size limit
    } cases[] = {
        {SIGTERM, false, false}, {SIGHUP, true, false}, {SIGPIPE, false, false},
        {SIGXFSZ, true, false},  {SIGXFSZ, false, true},
    };
    const std::string kOld = "the file that was there before\n";
    for (const Case& c : cases) {
        const std::string name = std::string(strsignal(c.signal)) + (c.by_file_limit ? " at a file size limit" : "");
        bool stopped_mid_copy = false;
        for (int attempt = 0; attempt < 3 && !stopped_mid_copy; ++attempt) {
            Scratch dir;
            avi_writer::AviSpec spec;
            spec.index = avi_writer::Index::kNone;
            spec.chunks.push_back({"00db", Bytes(32, 1)});
            avi_writer::write_file(dir / "big.avi", avi_writer::build(spec).bytes);
            ASSERT_EQ(truncate((dir / "big.avi").c_str(), kLongAvi), 0);
            dir.write("t.txt", "A comment.\r\n");
            if (c.existing_output) dir.write("out.avi", kOld);
            std::function<void()> in_child = nullptr;
            if (c.by_file_limit) in_child = [] { limit(RLIMIT_FSIZE, 16 << 20); };
            Program p(dir, REMARQ, {"big.avi", "t.txt", "out.avi"}, -1, in_child);
            if (!c.by_file_limit) {
                // The signal once the copy has gone past its first pieces.
                auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (written_so_far(dir) < (8 << 20) && std::chrono::steady_clock::now() < deadline) usleep(200);
                kill(p.pid(), c.signal);
            }
            Outcome r = p.finish();
            ASSERT_TRUE(r.ended) << name;
            if (r.code == 0) continue;  // the copy ended before the signal came
            stopped_mid_copy = true;
            EXPECT_EQ(r.signal, c.signal) << name << ": exit code " << r.code << " " << r.out;
            std::set<std::string> want{".err", ".out", "big.avi", "t.txt"};
            if (c.existing_output) want.insert("out.avi");
            EXPECT_EQ(names_in(dir), want) << name;
            if (c.existing_output) {
                EXPECT_EQ(slurp(dir / "out.avi"), kOld) << name;
            }
        }
        if (!stopped_mid_copy) ADD_FAILURE() << name << ": every copy ended before the signal";
    }
}

// --- TORVO on a full disk -----------------------------------------------------------------

constexpr off_t kDemoHeader = 800, kDemoFrame = 320 * 240;

// The raw file ends at its last whole frame after "Couldn't write", and is removed when it
// would hold none; a device that refuses the bytes (/dev/full) stays a device.
TEST(HostFiles, TorvoOnAFullDiskKeepsWholeFramesOnly) {
    struct Case {
        const char* output;
        rlim_t room;        // the file size limit of the run, 0 for none
        off_t want_size;    // -1: no file left
    } cases[] = {
        {"out.raw", kDemoHeader + 10 * kDemoFrame + 5000, kDemoHeader + 10 * kDemoFrame},
        {"out.raw", kDemoHeader + kDemoFrame + 30000, kDemoHeader + kDemoFrame},
        {"out.raw", 70 * 1024, -1},  // the first buffer went in: the header and a cut frame
        {"out.raw", 500, -1},        // not even the header
        {"/dev/full", 0, 0},
    };
    for (const Case& c : cases) {
        Scratch dir;
        Outcome r = run(dir, TORVO, {"-q", DEMO_STREAM, c.output}, -1, [&] {
            if (c.room == 0) return;
            signal(SIGXFSZ, SIG_IGN);  // writes past the limit come up short, as on a full disk
            limit(RLIMIT_FSIZE, c.room);
        });
        ASSERT_TRUE(r.ended) << c.room;
        EXPECT_EQ(r.code, 1) << c.room;
        EXPECT_EQ(r.err, std::string("Couldn't write ") + c.output + "\n") << c.room;
        struct stat st {};
        if (c.output[0] == '/') {
            EXPECT_TRUE(stat(c.output, &st) == 0 && S_ISCHR(st.st_mode)) << c.output << " is gone";
            continue;
        }
        bool there = stat((dir / c.output).c_str(), &st) == 0;
        if (c.want_size < 0) EXPECT_FALSE(there) << c.room;
        else EXPECT_TRUE(there && st.st_size == c.want_size) << c.room << ": " << st.st_size;
    }
}

// --- the programs under a memory limit ----------------------------------------------------

// Whatever the address space limit, a program ends by itself: its memory message and exit
// code 1, or its ordinary outcome; never a crash. (The smallest limits stop the host's
// loader before the program, exit code 127, or leave the C++ runtime no room for even
// its first exception object, before main: it aborts with this one line.)
TEST(HostFiles, ProgramsUnderAMemoryLimitSayItAndExit) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOST_FILES_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(HOST_FILES_ASAN)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here allows";
#endif
    Scratch dir;
    avi_writer::write_file(dir / "in.avi", small_avi());
    dir.write("t.txt", "A comment.\r\n");
    struct Case {
        const char* binary;
        std::vector<std::string> args;
        std::string message;  // standard error for TORVO, the end of standard output otherwise
    } cases[] = {
        {TORVO, {"-q", DEMO_STREAM, "out.raw"}, "Out of memory\n"},
        {FLICKA, {"-H", "in.avi"}, "\r\nFlicka requires 450Kb memory to run.\r\n"},
        {REMARQ, {"in.avi", "t.txt", "out.avi"}, "\r\nOut of memory.\r\n"},
    };
    for (const Case& c : cases) {
        int said = 0;
        for (rlim_t kb = 2048; kb <= 40960; kb += 512) {
            Outcome r = run(dir, c.binary, c.args, -1, [kb] { limit(RLIMIT_AS, kb * 1024); });
            ASSERT_TRUE(r.ended) << c.binary << " at " << kb << " KB";
            if (r.signal == SIGABRT && r.err == "terminate called without an active exception\n") continue;
            EXPECT_EQ(r.signal, 0) << c.binary << " at " << kb << " KB: " << r.err;
            const std::string& text = c.binary == std::string(TORVO) ? r.err : r.out;
            bool message = text.size() >= c.message.size() &&
                           text.compare(text.size() - c.message.size(), c.message.size(), c.message) == 0;
            if (message) {
                EXPECT_EQ(r.code, 1) << c.binary << " at " << kb << " KB";
                ++said;
            }
        }
        EXPECT_GT(said, 0) << c.binary << " never ran short of memory: raise the limits tried";
    }
}

}  // namespace
