// REMARQ's command line, file checks, messages and exit codes.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <signal.h>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include "pc/terminal.h"
#include "tests/remark/remarq_run.h"
#include "tests/support/output_so_far.h"

namespace {

using avi_writer::Bytes;
using avi_writer::get32;
using namespace remark_test;

// Runs REMARQ on files in a scratch directory and compares its exit code, its complete output and
// the files it leaves. The fixture supplies a valid in.avi and t.txt, and each test adds or
// damages what it needs before calling run_remarq. Output is matched to the last byte, starting
// with kTitle, so a changed line break fails a test just as a changed word does. Refused or
// interrupted runs must end with code 1, leave the inputs alone and leave no new output behind;
// finished ones end with 0.
const std::string kUsage =
    "\r\n\r\nREMARQ avifile textfile outfile\r\n\r\n\r\n\r\n"
    "The textfile is any plain text file as created with DOS EDIT or Win Notepad.\r\n"
    "Line length is 79 character maximum, with carriage return and linefeed.\r\n\r\n"
    "The outfile is the new AVI with the inserted text comments.\r\n\r\n"
    "Flicka, the AVI player for DOS, will display the comments added to the AVI file.\r\n";

// Both names are given as they should appear: the caller has already put them in upper case and
// cut the second to 15 characters.
std::string success(const std::string& shown, const std::string& first15) {
    return "\r\nWriting " + shown + "\r\n\r\nUse Flicka to display comment text in " + first15 + "\r\n\r\n";
}

class FlowTest : public InScratch {
protected:
    // This override replaces the base class's SetUp, so that one is called by hand, before files
    // are put into the scratch directory.
    void SetUp() override {
        InScratch::SetUp();
        put("in.avi", small_avi().bytes);
        put_text("t.txt", "A comment.\r\n");
    }
    bool exists(const std::string& name) { return files.exists(name); }
};

// The link cases show that sameness is judged by the file itself and not only by its name. The
// lengths sit at the edges: 28001 bytes is one more than the text limit, and a name of 64
// characters is shown with 46.
TEST_F(FlowTest, RefusalsAndTheirMessages) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string output;  // after the title
        // Runs just before its case and may be null. What it creates stays for the cases after it,
        // so each setup uses file names of its own.
        std::function<void(FlowTest&)> setup;
    } cases[] = {
        {"no arguments", {}, kUsage, nullptr},
        {"two arguments", {"in.avi", "t.txt"}, kUsage, nullptr},
        {"slash question mark", {"in.avi", "t.txt", "out.avi", "/?"}, kUsage, nullptr},
        {"hyphen question mark first", {"-?", "in.avi", "t.txt", "out.avi"}, kUsage, nullptr},
        {"missing AVI file", {"nope.avi", "t.txt", "out.avi"}, "\r\nFile not found: NOPE.AVI\r\n\r\n", nullptr},
        {"missing text file", {"in.avi", "nope.txt", "out.avi"}, "\r\nFile not found: NOPE.TXT\r\n\r\n", nullptr},
        {"output named as the AVI", {"in.avi", "t.txt", "in.avi"}, "\r\nError: outfile is same as avifile.\r\n", nullptr},
        {"output named in another case", {"in.avi", "t.txt", "IN.AVI"}, "\r\nError: outfile is same as avifile.\r\n", nullptr},
        {"output through a path", {"in.avi", "t.txt", "./in.avi"}, "\r\nError: outfile is same as avifile.\r\n", nullptr},
        {"output a hard link", {"in.avi", "t.txt", "hard.avi"}, "\r\nError: outfile is same as avifile.\r\n",
         [](FlowTest& t) { ASSERT_EQ(link((t.files / "in.avi").c_str(), (t.files / "hard.avi").c_str()), 0); }},
        {"output a symbolic link", {"in.avi", "t.txt", "sym.avi"}, "\r\nError: outfile is same as avifile.\r\n",
         [](FlowTest& t) { ASSERT_EQ(symlink("in.avi", (t.files / "sym.avi").c_str()), 0); }},
        {"output is the text file", {"in.avi", "t.txt", "./T.TXT"}, "\r\nError: outfile is same as textfile.\r\n", nullptr},
        {"output cannot be created", {"in.avi", "t.txt", "nodir/out.avi"}, "\r\nCan not create: NODIR/OUT.AVI\r\n\r\n",
         nullptr},
        {"not an AVI file", {"t.txt", "t.txt", "out.avi"}, "\r\nFormat not supported: T.TXT\r\n", nullptr},
        {"text of 28001 bytes", {"in.avi", "big.txt", "out.avi"}, "\r\n\r\nText file too big. 28000 byte limit.\r\n",
         [](FlowTest& t) { t.put_text("big.txt", text_of(28001)); }},
        {"name cut to 46 characters", {std::string(60, 'q') + ".avi", "t.txt", "out.avi"},
         "\r\nFormat not supported: " + std::string(46, 'Q') + "\r\n",
         [](FlowTest& t) { t.put_text(std::string(60, 'q') + ".avi", "RIFF"); }},
        {"a '$' ends the printed name", {"a$b.avi", "t.txt", "out.avi"}, "\r\nFile not found: A\r\n", nullptr},
        {"command line longer than the tail", {"in.avi", "t.txt", std::string(250, 'o')},
         "\r\nCommand line too long.\r\n", nullptr},
    };
    Bytes avi_before = get("in.avi");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setup) c.setup(*this);
        Result r = run_remarq(c.args);
        EXPECT_EQ(r.code, 1);
        // Comparing everything after the title also proves that a refused run never got as far as
        // announcing the output.
        EXPECT_EQ(r.output, kTitle + c.output);
        EXPECT_FALSE(exists("out.avi"));
        // This matters most where the output names the AVI itself: creating it before the
        // comparison would have emptied the input.
        EXPECT_EQ(get("in.avi"), avi_before);
        EXPECT_EQ(files.read("t.txt"), "A comment.\r\n");
    }
}

TEST_F(FlowTest, RefusedRunLeavesAnExistingOutputAlone) {
    put_text("out.avi", "precious");
    put_text("big.txt", text_of(28001));
    // Both faults, a wrong format and a text that is too long, show only once the inputs are
    // examined; the output must not be opened for writing before that.
    for (std::vector<std::string> args : {std::vector<std::string>{"t.txt", "t.txt", "out.avi"},
                                          std::vector<std::string>{"in.avi", "big.txt", "out.avi"}}) {
        EXPECT_EQ(run_remarq(args).code, 1);
        EXPECT_EQ(files.read("out.avi"), "precious");
    }
}

TEST_F(FlowTest, NamesInMessages) {
    // Lower case shown in upper case; the closing line shows 15 characters of the name.
    Result r = run_remarq({"in.avi", "t.txt", "twenty_chars_out.avi"});
    EXPECT_EQ(r.code, 0);
    // The name has 20 characters: the first line shows it whole, the closing one stops after
    // TWENTY_CHARS_OU.
    EXPECT_EQ(r.output, kTitle + success("TWENTY_CHARS_OUT.AVI", "TWENTY_CHARS_OU"));
    EXPECT_TRUE(exists("twenty_chars_out.avi"));  // created with the spelling typed

    // Several blanks between the arguments split the same way.
    std::vector<std::string> spaced{"in.avi", "", "t.txt", "", "", "spaced.avi"};
    // The empty arguments leave nothing but extra blanks on the command line.
    r = run_remarq(spaced);
    EXPECT_EQ(r.code, 0) << r.output;
    // The same inputs give identical bytes under another name, so the output's name has no
    // influence on its content.
    EXPECT_EQ(get("spaced.avi"), get("twenty_chars_out.avi"));
}

TEST_F(FlowTest, LongNamesAndReadOnlyInputs) {
    // Names of about 80 characters each, which DOS could not hold in 64.
    std::string dir = std::string(66, 'd') + "/Sub";
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
    std::string avi = dir + "/Clip.avi", text = dir + "/Notes.txt", out = dir + "/Commented.avi";
    avi_writer::write_file(avi, small_avi().bytes);
    std::ofstream(text) << "read-only text";
    // Without write permission on the inputs, a run that opened them for reading and writing would
    // fail, unless the tests run as a user whom permissions don't bind.
    ASSERT_EQ(chmod(avi.c_str(), 0444), 0);
    ASSERT_EQ(chmod(text.c_str(), 0444), 0);
    Result r = run_remarq({avi, text, out});
    EXPECT_EQ(r.code, 0) << r.output;
    // The text has 14 bytes, yet the file grows by 2048, so the growth isn't simply the length of
    // the comment.
    EXPECT_EQ(avi_writer::read_file(files / out).size(), small_avi().bytes.size() + 2048);
}

TEST_F(FlowTest, BrokenFilesAreRefused) {
    avi_writer::Built good = small_avi();
    const Bytes& g = good.bytes;
    // strf is the offset of the chunk's identifier, with the size at +4 and the data from +8.
    // Cutting the file at strf + 40 therefore leaves 32 bytes of data, less than the 40 of a
    // bitmap header.
    const uint32_t strf = good.layout.strf, ip = good.layout.insert_point;
    struct Case {
        const char* name;
        // Builds the damaged file when its case runs. The functions hold references to `good` and
        // its offsets and work on copies, so one case's damage never reaches the next.
        std::function<Bytes()> make;
    } cases[] = {
        {"eleven bytes", [&] { return Bytes(g.begin(), g.begin() + 11); }},
        {"form type damaged", [&] { Bytes b = g; b[8] = 'X'; return b; }},
        {"no vids", [&] { Bytes b = g; b[good.layout.vids] = 'X'; return b; }},
        {"no strf", [&] { Bytes b = g; b[strf] = 'X'; b[strf + 1] = 'X'; return b; }},
        {"format chunk past the file", [&] { Bytes b = g; avi_writer::put32(b, strf + 4, 0x7FFFFFF0); return b; }},
        {"format chunk past the head read", [&] { Bytes b = g; b.resize(20000); avi_writer::put32(b, strf + 4, 9000); return b; }},
        {"odd format chunk", [&] { Bytes b = g; avi_writer::put32(b, strf + 4, get32(b, strf + 4) - 1); return b; }},
        {"cut inside the format chunk", [&] { return Bytes(g.begin(), g.begin() + strf + 40); }},
        {"stream list too short for the format", [&] {
             // Only the list's size field changes; the format chunk is still in the file but no
             // longer fits inside the list.
             Bytes b = g; avi_writer::put32(b, good.layout.video_strl + 4, 20); return b; }},
        {"old comment block outside the stream list", [&] {
             // The inserted block is 12 bytes long, an 8-byte header and 4 of data. As the sizes
             // of the enclosing lists don't grow with it, it isn't properly contained in them.
             Bytes b = g;
             Bytes block{'p', 't', 'x', 't', 4, 0, 0, 0, 'o', 'l', 'd', ' '};
             b.insert(b.begin() + ip, block.begin(), block.end());  // the list sizes left as they were
             return b; }},
        {"old comment block past the end", [&] {
             // The size bytes are little-endian: 0, 0, 10h, 0 make 100000h, a claim of 1048576
             // bytes with none of them supplied.
             Bytes b = g;
             Bytes block{'p', 't', 'x', 't', 0, 0, 0x10, 0};
             b.insert(b.begin() + ip, block.begin(), block.end());
             return b; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("bad.avi", c.make());
        Result r = run_remarq({"bad.avi", "t.txt", "out.avi"});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.output, kTitle + "\r\nFormat not supported: BAD.AVI\r\n");
        EXPECT_FALSE(exists("out.avi"));
    }
}

TEST_F(FlowTest, FileOfFourGigabytesIsRefused) {
    // A sparse file: an AVI head, then holes up to 4 GB.
    put("huge.avi", small_avi().bytes);
    // Truncating to a larger size extends the file with a hole that takes no disk space. The
    // length is 4294967296, one more than 32 bits can hold, and the cast to off_t comes before the
    // shift because an int would overflow.
    ASSERT_EQ(truncate((files / "huge.avi").c_str(), off_t(1) << 32), 0);
    Result r = run_remarq({"huge.avi", "t.txt", "out.avi"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.output, kTitle + "\r\nFormat not supported: HUGE.AVI\r\n");
    EXPECT_FALSE(exists("out.avi"));
}

TEST_F(FlowTest, DiskFull) {
    // The output may grow to 3000 bytes only: the head and the block fit, the rest not.
    int result = doslib_test::with_file_size_limit(3000, [] {
        Result r = run_remarq({"in.avi", "t.txt", "out.avi"});
        bool ok = r.output == kTitle + "\r\nWriting OUT.AVI\r\n\r\nDisk full.\r\n";
        // Only one int comes back, so it carries both results: 10 plus the exit code if the output
        // matched, 99 if it didn't. Code 1 thus arrives as 11.
        return ok ? 10 + r.code : 99;
    });
    EXPECT_EQ(result, 11);  // the message, exit code 1
    // The partial output is removed; the inputs are untouched.
    EXPECT_FALSE(exists("out.avi"));
    EXPECT_EQ(get("in.avi"), small_avi().bytes);
    EXPECT_TRUE(exists("t.txt"));
}

// A file whose length (seek to the end) is more than a read gives: sysfs files report
// a page and hold a line. "" when the host has none.
std::string short_reading_file() {
    for (const char* path : {"/sys/kernel/mm/transparent_hugepage/enabled", "/sys/power/state",
                             "/sys/kernel/profiling", "/sys/devices/system/cpu/online"}) {
        struct stat st {};
        // A file that reports no length is passed over, since nothing can read shorter than zero.
        if (stat(path, &st) != 0 || st.st_size <= 0) continue;
        std::ifstream in(path, std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A reported length of 4096 with a line of 30 bytes qualifies; a file that gives all it
        // promises doesn't.
        if (content.size() < size_t(st.st_size)) return path;
    }
    return "";
}

TEST_F(FlowTest, TextThatReadsShortIsNotWritten) {
    std::string text = short_reading_file();
    if (text.empty()) GTEST_SKIP() << "no file here reads shorter than its length";
    std::string shown = text;
    // Messages show names in upper case, paths included. The cast is needed because toupper is
    // undefined for negative char values.
    for (char& c : shown) c = char(std::toupper(static_cast<unsigned char>(c)));
    Result r = run_remarq({"in.avi", text, "out.avi"});
    EXPECT_EQ(r.code, 1);
    // No "Writing" line comes first: the short read is noticed before the output is announced.
    EXPECT_EQ(r.output, kTitle + "\r\n\r\nCan not read: " + shown + "\r\n");
    EXPECT_FALSE(exists("out.avi"));
}

// Ctrl-Break while the frames are being copied (SIGINT once the output has grown past the
// first 4 MB piece): the copy stops at its next look, the partial output is removed without
// a message and the AVI is untouched. The copy can outrun the watcher on a fast disk, or the
// signal come too near the end to count; the run is then tried again.
TEST_F(FlowTest, CtrlBreakDuringTheCopyStopsIt) {
    constexpr off_t kPiece = off_t(4) << 20;
    avi_writer::AviSpec spec;
    // One frame of 16 pieces, 64 MB, gives the copy enough steps for a signal to land between two
    // of them.
    spec.chunks.push_back({"00db", Bytes(size_t(16 * kPiece), 0x5A)});
    const Bytes avi = avi_writer::build(spec).bytes;
    put("big.avi", avi);
    // A SIGINT that comes after the machine has gone is ignored, not the end of the test.
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &before);
    bool stopped_mid_copy = false;
    for (int attempt = 0; attempt < 5 && !stopped_mid_copy; ++attempt) {
        // Both variables are shared with the watcher thread and so are atomic. A sent_at of 0
        // means that no signal was sent in this attempt.
        std::atomic<bool> done{false};
        std::atomic<off_t> sent_at{0};
        std::thread watcher([&] {
            while (!done) {
                if (off_t size = output_so_far(files.path); size > kPiece) {
                    // The size is recorded before the signal goes out, so it tells how far the
                    // copy had come when the break was raised.
                    sent_at = size;
                    kill(getpid(), SIGINT);
                    return;
                }
                usleep(20);
            }
        });
        Result r = run_remarq({"big.avi", "t.txt", "out.avi"});
        // Has to come before the join: a watcher that never saw the output pass the first piece
        // would otherwise loop forever.
        done = true;
        watcher.join();
        (void)pc::terminal::take_sigint();
        // An attempt counts only if more than two pieces, 8 MB, were left when the signal went
        // out. With a file of about 64 MB, a signal sent beyond roughly 56 MB is tried again.
        if (sent_at == 0 || sent_at + 2 * kPiece >= off_t(avi.size())) continue;
        stopped_mid_copy = true;
        EXPECT_EQ(r.code, 1);
        // The output ends right after the name, without the line break that both the closing line
        // and the disk-full message begin with.
        EXPECT_EQ(r.output, kTitle + "\r\nWriting OUT.AVI");
        EXPECT_FALSE(exists("out.avi"));
        EXPECT_EQ(output_so_far(files.path), 0) << "a temporary remains";
    }
    // The earlier handling of SIGINT is put back before the last checks, so that later tests don't
    // run with it ignored.
    sigaction(SIGINT, &before, nullptr);
    EXPECT_EQ(get("big.avi"), avi);
    if (!stopped_mid_copy) GTEST_SKIP() << "every copy ended before the break could reach it";
}

TEST_F(FlowTest, CtrlBreakStopsTheRun) {
    pc::MachineConfig config;
    // The break is due at second 0, so the run stops with only the title printed, before any
    // message about the files.
    config.keys = "0s:ctrl-break";
    Result r = run_remarq({"in.avi", "t.txt", "out.avi"}, config);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.output, kTitle);
    EXPECT_FALSE(exists("out.avi"));
}

}  // namespace
