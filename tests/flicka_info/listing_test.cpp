// The -H and -C listings end to end: a folder of files made by the fixture writer (one
// commented by REMARQ), with standard output redirected to a file, and on a
// pseudo-terminal where the screen is cleared and the prompt waits for a key.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include "avi/flicka.h"
#include "pc/video/text_screen.h"
#include "remark/remarq.h"
#include "tests/support/avi_writer.h"
#include "pc/virtual_pc.h"
#include "tests/support/captured_output.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using avi_writer::AviSpec;
using avi_writer::Bytes;

// Counts overlapping matches too, since each search restarts one character after the last hit.
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Builds a spec of uncompressed 8-bit frames. Frame i is filled with the byte i + 1, so
// neighbouring frames differ, and the default of 32 bytes is exactly one 8x4 picture.
AviSpec dib(int frames, size_t chunk_bytes = 32) {
    AviSpec s;
    for (int i = 0; i < frames; ++i) s.chunks.push_back({"00db", Bytes(chunk_bytes, uint8_t(i + 1))});
    return s;
}

using namespace std::string_literals;
// The s suffix keeps the whole literal: built from a plain char pointer, the string would stop at
// the NUL in the third line. Its 63 bytes are an odd count, which a later test depends on.
const std::string kComment = "Price: $5\r\nTab\there\r\nNUL\0and Ctrl-Z\x1a shown as blanks\r\nlast line"s;

class Listing : public testing::Test {
protected:
    // Leaves five AVI files in the current directory for "*" to find. A failed assertion here
    // makes gtest skip the test body.
    void SetUp() override {
        // A chunk has an 8-byte header, so 2040 bytes of data give the 2048-byte spacing. The
        // header test expects "CD-ROM Padding: yes" for this file and "no" for b.avi, whose frames
        // hold 32 bytes.
        avi_writer::write_file("a.avi", avi_writer::build(dib(5, 2040)).bytes);  // frames 2048 bytes apart
        // REMARQ's inputs live one level down, so "*" lists the finished b.avi but not its source
        // of the same name.
        fs::create_directory("src");
        avi_writer::write_file("src/b.avi", avi_writer::build(dib(3)).bytes);
        avi_writer::write_file("src/note.txt", Bytes(kComment.begin(), kComment.end()));
        Bytes bad = avi_writer::build(dib(2)).bytes;
        // Bytes 8 to 11 of a RIFF file hold the form type, so "AVI " becomes "XVI " and the file
        // is refused although the rest is intact.
        bad[8] = 'X';
        avi_writer::write_file("c.avi", bad);
        avi_writer::write_file("d.avi", avi_writer::build(dib(1)).bytes);
        AviSpec e = dib(0);
        e.audio = true;
        e.video.compression = avi_writer::fourcc("CRAM");
        e.video.handler = "CRAM";
        // Replaces the chunk list with two video chunks around one of audio, so e.avi is the file
        // that exercises the Audio Track line.
        e.chunks = {{"00dc", Bytes{0, 0x84}}, {"01wb", Bytes(100, 0x80)}, {"00dc", Bytes{0, 0x84}}};
        avi_writer::write_file("e.avi", avi_writer::build(e).bytes);
        // REMARQ writes b.avi with the comment block.
        pc::VirtualPc m(quiet());
        ASSERT_EQ(run(remarq::run, m, {"remarq", "src/b.avi", "src/note.txt", "b.avi"}), 0);
    }
    // A headless machine that writes to out_fd, or to /dev/null when none is given, so REMARQ's
    // messages stay out of the test log.
    static pc::MachineConfig quiet(int out_fd = -1) {
        pc::MachineConfig c = test_support::headless();
        if (out_fd >= 0) c.out_fd = out_fd;
        else c.out_fd = open("/dev/null", O_WRONLY);
        return c;
    }
    // args is taken by value because argv points into its strings, which must stay alive and
    // writable while the program runs. The machine is shut down before the exit code is returned,
    // so callers build a new one for each run.
    static int run(int (*program)(int, char**, pc::Machine&), pc::VirtualPc& m, std::vector<std::string> args) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        int code = program(int(argv.size()), argv.data(), m);
        m.shutdown();
        return code;
    }
    // Flicka with standard output redirected to a file; returns what it wrote.
    std::string redirected(std::vector<std::string> args, int& code, const std::string& keys = "") {
        // out.txt lies in the listed directory during the run, yet the wildcard tests still count
        // just five blocks.
        int fd = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pc::MachineConfig c = quiet(fd);
        c.keys = keys;
        {
            // The inner scope destroys the machine before its descriptor is closed and the file is
            // read back.
            pc::VirtualPc m(c);
            args.insert(args.begin(), "flicka");
            code = run(flicka::run, m, args);
        }
        close(fd);
        Bytes b = avi_writer::read_file("out.txt");
        fs::remove("out.txt");
        return std::string(b.begin(), b.end());
    }

    // As a member it is constructed before SetUp writes its relative names, and it is destroyed
    // only after the test body has ended.
    test_support::InScratchDir scratch_{"listing"};
};

// The refused c.avi gets a block as well, hence five of each label. Each name must occur once,
// which also shows that src/b.avi was not picked up.
TEST_F(Listing, HeaderListingRedirectedHoldsEveryBlockAndNoPrompt) {
    int code;
    std::string out = redirected({"*", "-H"}, code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(count(out, "-- More --"), 0);
    EXPECT_EQ(count(out, "Frames:"), 5);
    EXPECT_EQ(count(out, "ID Palette:"), 5);
    for (const char* name : {"a.avi", "b.avi", "c.avi", "d.avi", "e.avi"}) EXPECT_EQ(count(out, name), 1) << name;
    // Cuts out one file's block, from its name to four characters past the 11-character "ID
    // Palette:" label, so that a match in another file's block cannot satisfy a check.
    auto block = [&](const char* name) {
        size_t at = out.find(name);
        return out.substr(at, out.find("ID Palette:", at) + 15 - at);
    };
    EXPECT_NE(block("a.avi").find("Frames: 5  8x4"), std::string::npos) << block("a.avi");
    EXPECT_NE(block("a.avi").find("CD-ROM Padding: yes"), std::string::npos) << block("a.avi");
    EXPECT_NE(block("a.avi").find("Text Comments: no "), std::string::npos);
    EXPECT_NE(block("b.avi").find("Text Comments: yes"), std::string::npos);
    EXPECT_NE(block("b.avi").find("CD-ROM Padding: no "), std::string::npos);
    EXPECT_NE(block("d.avi").find("CD-ROM Padding: no "), std::string::npos);
    EXPECT_NE(block("e.avi").find("Video Track: CRAM  8-bit"), std::string::npos);
    EXPECT_NE(block("e.avi").find("Audio Track: mono  11.025 kHz  8-bit"), std::string::npos);
    // The refused file: its name and size line, then the labels only.
    std::string c = block("c.avi");
    // Duration is the one label here with a value, a zero time; the others are followed by blanks.
    EXPECT_NE(c.find("\r\n\r\nFrames:                      \r\nSpeed:                       \r\n"
                     "Duration: 00:00:00.00        \r\n"),
              std::string::npos)
        << c;
}

// The Esc is due at once. The first block is still written whole, then the listing ends with exit
// code 1, so keys count even where no prompt is shown.
TEST_F(Listing, HeaderListingStopsBetweenFilesOnEscWhenRedirected) {
    int code;
    std::string out = redirected({"*", "-H"}, code, "0s:esc");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(count(out, "Frames:"), 1);
}

TEST_F(Listing, CommentListingRedirectedPrintsTheTextWithDollarAndBlanks) {
    int code;
    std::string out = redirected({"*", "-C"}, code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(count(out, "-- More --"), 0);
    for (const char* name : {"a.avi", "b.avi", "c.avi", "d.avi", "e.avi"}) EXPECT_EQ(count(out, name), 1) << name;
    // Builds the expected text from the source comment: the NUL and the Ctrl-Z each become one
    // blank, while the tab, the dollar sign and the line ends stay.
    std::string shown = kComment;
    std::replace(shown.begin(), shown.end(), '\0', ' ');
    std::replace(shown.begin(), shown.end(), '\x1a', ' ');
    shown += ' ';  // REMARQ's blank after a text of odd length
    // Guards the blank added above: 63 bytes are padded to 64. If kComment is edited to an even
    // length, this fails first and points at the cause.
    ASSERT_EQ(kComment.size() % 2, 1u);
    EXPECT_NE(out.find("\r\nb.avi\r\n\r\n" + shown), std::string::npos) << out;
    // Each file prints a line end, its name and two more line ends. With no text for c.avi, the
    // line end that opens d.avi follows directly, which gives three in a row.
    EXPECT_NE(out.find("\r\nc.avi\r\n\r\n\r\nd.avi"), std::string::npos) << "only the names of files without comments";
}

TEST_F(Listing, LongCommentIsPagedOnlyOnATerminal) {
    std::string text;
    for (int i = 0; i < 20; ++i) text += "comment line " + std::to_string(i) + "\r\n";
    avi_writer::write_file("src/long.txt", Bytes(text.begin(), text.end()));
    pc::VirtualPc m(quiet());
    ASSERT_EQ(run(remarq::run, m, {"remarq", "src/b.avi", "src/long.txt", "long.avi"}), 0);
    int code;
    std::string out = redirected({"long.avi", "-C"}, code);
    EXPECT_EQ(code, 0);
    // A page holds 18 lines, 0 to 17. The page break still leaves an empty line in redirected
    // output, but no prompt.
    EXPECT_NE(out.find("comment line 17\r\n\r\ncomment line 18\r\ncomment line 19\r\n"), std::string::npos) << out;
    EXPECT_EQ(count(out, "-- More --"), 0);
}

// A pseudo-terminal as standard output: the machine's text screen is fed and mirrored.
class Terminal {
public:
    // The slave can be opened only after grantpt and unlockpt. O_NOCTTY keeps the pseudo-terminal
    // from becoming the test process's controlling terminal.
    Terminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master_);
        unlockpt(master_);
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        // Drains the master all the time, because a program writing to the slave would block once
        // the terminal's buffer filled. The thread starts in the constructor body, when seen_,
        // declared after reader_, already exists.
        reader_ = std::thread([this] {
            char buf[4096];
            ssize_t n;
            while ((n = read(master_, buf, sizeof buf)) > 0) seen_.append(buf, size_t(n));
        });
    }
    // The order matters: closing the slave makes the reader's read fail and its loop end, so join
    // can return, and the master is closed when nobody reads it any more. Another open descriptor
    // of the slave would keep join waiting.
    ~Terminal() {
        close(slave_);
        reader_.join();
        close(master_);
    }
    int slave() const { return slave_; }

private:
    int master_ = -1, slave_ = -1;
    std::thread reader_;
    std::string seen_;
};

// Flicka on a pseudo-terminal with scripted keys; `check` looks at the text screen at the end.
template <class Check>
void on_terminal(std::vector<std::string> args, const std::string& keys, int code, Check check) {
    // Declared before the machine, so it is destroyed after it and the slave stays open as long as
    // the machine may write to it.
    Terminal term;
    pc::MachineConfig config = test_support::headless();
    config.out_fd = term.slave();
    config.keys = keys;
    pc::VirtualPc m(config);
    args.insert(args.begin(), "flicka");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    EXPECT_EQ(flicka::run(int(argv.size()), argv.data(), m), code);
    // The screen is inspected before shutdown. That is why this helper calls flicka::run itself
    // instead of the fixture's run, which shuts the machine down before it returns.
    check(m.text());
    m.shutdown();
}

TEST_F(Listing, OnATerminalTwoBlocksFillAScreenAndThePromptWaits) {
    struct Case {
        std::string keys;
        int code;
        std::string top_name;  // first line of the screen at the end
        bool prompt_on_screen;
    };
    // No key: the prompt after two blocks waits until the machine gives up (Esc).
    // Keys: each prompt takes one, the screen is cleared for the next two blocks.
    for (const Case& c : {Case{"", 1, "a.avi", true}, Case{"5s:space,10s:x", 0, "e.avi", false}}) {
        SCOPED_TRACE(c.keys);
        // With five files the first key clears a.avi and b.avi, the second clears c.avi and d.avi,
        // and e.avi is left alone at the top with no prompt after it.
        on_terminal({"*", "-H"}, c.keys, c.code, [&](pc::TextScreen& text) {
            std::string top = text.row_text(0);
            EXPECT_EQ(top.substr(0, c.top_name.size()), c.top_name) << top;
            bool prompt = false;
            // rfind with position 0 is a "starts with" test, so only a prompt at column 0 of one
            // of the 25 rows counts.
            for (int r = 0; r < 25; ++r) prompt |= text.row_text(r).rfind("-- More --", 0) == 0;
            EXPECT_EQ(prompt, c.prompt_on_screen);
            if (c.code == 1) {
                // Both blocks of the first screen, nothing of the third file.
                std::string screen;
                for (int r = 0; r < 25; ++r) screen += text.row_text(r) + "\n";
                EXPECT_NE(screen.find("b.avi"), std::string::npos) << screen;
                EXPECT_EQ(screen.find("c.avi"), std::string::npos) << screen;
            }
        });
    }
}

}  // namespace

namespace {

TEST_F(Listing, OnATerminalACommentOfTwentyLinesTakesTwoPages) {
    std::string text;
    for (int i = 0; i < 20; ++i) text += "comment line " + std::to_string(i) + "\r\n";
    avi_writer::write_file("src/long.txt", Bytes(text.begin(), text.end()));
    {
        pc::VirtualPc m(quiet());
        ASSERT_EQ(run(remarq::run, m, {"remarq", "src/b.avi", "src/long.txt", "long.avi"}), 0);
    }
    struct Case {
        std::string keys;
        int code;
        // Rows count from 0, and -1 means that the text must not be on the screen.
        int row_of_line_0, row_of_line_18, prompt_row;
    };
    // Without a key the first page stays with the prompt on row 23; with one, the second
    // page replaces it and no prompt follows the last page of the last file.
    for (const Case& c : {Case{"", 1, 3, -1, 23}, Case{"5s:space", 0, -1, 3, -1}}) {
        SCOPED_TRACE(c.keys);
        on_terminal({"long.avi", "-C"}, c.keys, c.code, [&](pc::TextScreen& text) {
            auto row_of = [&](const std::string& start) {
                for (int r = 0; r < 25; ++r)
                    if (text.row_text(r).rfind(start, 0) == 0) return r;
                return -1;
            };
            EXPECT_EQ(row_of("long.avi"), 1);
            EXPECT_EQ(row_of("comment line 0 "), c.row_of_line_0);
            EXPECT_EQ(row_of("comment line 18"), c.row_of_line_18);
            EXPECT_EQ(row_of("-- More --"), c.prompt_row);
        });
    }
}

}  // namespace

namespace {

TEST_F(Listing, SizeAndDateOfTheFileOnDisk) {
    Bytes file = avi_writer::build(dib(3)).bytes;
    // Zero bytes pad the file to 1234567, which the listing must show as 1234 Kb. That is a
    // division by 1000; dividing by 1024 would give 1205.
    file.resize(1234567, 0);
    avi_writer::write_file("size.avi", file);
    std::tm noon{};
    // tm_year counts from 1900 and tm_mon from 0, so this is 17 May 1994. Noon leaves hours on
    // both sides before the date would change.
    noon.tm_year = 94;
    noon.tm_mon = 4;
    noon.tm_mday = 17;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    std::time_t t = std::mktime(&noon);
    // The file clock may have another epoch than time_t, so the time is set as a distance from
    // now, here a negative number of seconds.
    fs::last_write_time("size.avi", fs::file_time_type::clock::now() +
                                        std::chrono::seconds(t - std::time(nullptr)));
    int code;
    std::string out = redirected({"size.avi", "-H"}, code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out.substr(0, 34), "size.avi  1234 Kb  05-17-94     \r\n") << out;
}

}  // namespace

namespace {

TEST_F(Listing, CommentSizePastTheEndShowsTheTextThatIsThere) {
    AviSpec s = dib(1);
    s.comment = Bytes{'s', 'h', 'o', 'r', 't'};
    avi_writer::Built built = avi_writer::build(s);
    Bytes file = built.bytes;
    // The chunk's size field is the four bytes before its text. It now claims 60000 bytes while
    // the file holds five, and the listing must print those five with nothing after them.
    avi_writer::put32(file, built.layout.comment_text - 4, 60000);
    file.resize(built.layout.comment_text + 5);  // the file ends after the text
    avi_writer::write_file("cut.avi", file);
    int code;
    std::string out = redirected({"cut.avi", "-C"}, code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "\r\ncut.avi\r\n\r\nshort") << out;
}

}  // namespace

namespace {

TEST_F(Listing, EachFileOfAWildcardHeaderListingIsDescribedOnItsOwn) {
    // A DIB file of 0 or 1 frame (the sequencer is not asked about it) after an RLE file.
    fs::create_directory("mix");
    AviSpec rle = dib(3);
    // Compression 1 is BI_RLE8. The blank handler leaves the compression as the source of the name
    // "RLE".
    rle.video.compression = 1;
    rle.video.handler = "    ";
    // The bytes 0, 1 are the RLE8 code for the end of the bitmap, so each frame is valid but draws
    // nothing.
    for (auto& chunk : rle.chunks) chunk = {"00dc", Bytes{0, 1}};
    avi_writer::write_file("mix/a.avi", avi_writer::build(rle).bytes);
    struct Case {
        const char* name;
        int frames;
        const char* handler;
    };
    const Case cases[] = {{"mix/b.avi", 1, "    "}, {"mix/c.avi", 0, "    "}, {"mix/d.avi", 1, "DIB "}};
    for (const Case& c : cases) {
        AviSpec s = dib(c.frames);
        s.video.handler = c.handler;
        if (c.frames == 0) s.length = 2;  // a stream length the movi list does not hold
        avi_writer::write_file(c.name, avi_writer::build(s).bytes);
    }
    int code;
    std::string out = redirected({"mix\\*", "-H"}, code);
    EXPECT_EQ(code, 0);
    // Returns 17 characters: the 12 of "Video Track:", a blank and a four-character name. An
    // unlisted file gives a readable text instead of an exception from substr.
    auto video_track = [&](const char* name) {
        size_t at = out.find(name);
        if (at == std::string::npos) return std::string("(not listed)");
        at = out.find("Video Track:", at);
        return out.substr(at, 17);
    };
    EXPECT_EQ(video_track("a.avi"), "Video Track: RLE ");
    // Adding 4 skips "mix/" and leaves the bare name to search for. Each must say DIB, so nothing
    // of a.avi's RLE may carry over.
    for (const Case& c : cases) EXPECT_EQ(video_track(c.name + 4), "Video Track: DIB ") << c.name;
}

TEST_F(Listing, FilesOf4GbAndMoreListTheirWholeSize) {
    struct Case {
        uint64_t size;
        std::string field;
    };
    // The expected numbers are the size divided by 1024 and then by 1000: 5 << 30 is 5368709120
    // bytes, 5242880 after the first step and 5242 after the second. The last case needs six
    // digits, and none may be cut off.
    const Case cases[] = {
        {(uint64_t(4) << 30) - 1, "  4194 Mb"},
        {uint64_t(5) << 30, "  5242 Mb"},
        {uint64_t(100) << 30, "  104857 Mb"},
    };
    for (const Case& c : cases) {
        avi_writer::write_file("big.avi", avi_writer::build(dib(3)).bytes);
        fs::resize_file("big.avi", c.size);  // sparse: no blocks behind the header
        int code;
        std::string out = redirected({"big.avi", "-H"}, code);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(out.substr(0, 7 + c.field.size()), "big.avi" + c.field) << out.substr(0, 40);
        EXPECT_NE(out.find("Frames: 3  8x4"), std::string::npos);
        fs::remove("big.avi");
    }
}

TEST_F(Listing, RemarqTakesHyphensAndQuestionMarksInNamesAsNames) {
    avi_writer::write_file("src/what-?.txt", Bytes(kComment.begin(), kComment.end()));
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    // A question mark inside a name is part of the name. An argument that is just "-?" or "/?"
    // ends the run with code 1 wherever it stands, first, in the middle or last.
    const Case cases[] = {
        {{"src/b.avi", "src/what-?.txt", "my-?.avi"}, 0},
        {{"src/b.avi", "src/note.txt", "out.avi", "-?"}, 1},
        {{"src/b.avi", "/?", "src/note.txt", "out.avi"}, 1},
        {{"/?", "src/b.avi", "src/note.txt", "out.avi"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[2]);
        std::vector<std::string> args{"remarq"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        pc::VirtualPc m(quiet());
        EXPECT_EQ(run(remarq::run, m, args), c.code);
    }
    // Checked once after the loop, as all three refused runs name out.avi as their output.
    EXPECT_FALSE(fs::exists("out.avi"));
    int code;
    std::string out = redirected({"my-?.avi", "-C"}, code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(out.find("Price: $5"), std::string::npos) << out;
}

}  // namespace

namespace {

TEST_F(Listing, OnATerminalCommentLinesEndedByLineFeedsAloneStartAtColumnZero) {
    struct Case {
        const char* what;
        std::string line_end;
    };
    for (const Case& c : {Case{"CR LF", "\r\n"}, Case{"LF", "\n"}}) {
        SCOPED_TRACE(c.what);
        std::string text, first_page;
        for (int i = 0; i < 20; ++i) {
            text += "comment line " + std::to_string(i) + c.line_end;
            if (i == 17) first_page = text;
        }
        avi_writer::write_file("src/lines.txt", Bytes(text.begin(), text.end()));
        {
            pc::VirtualPc m(quiet());
            ASSERT_EQ(run(remarq::run, m, {"remarq", "src/b.avi", "src/lines.txt", "lines.avi"}), 0);
        }
        // The first page: 18 lines from row 3, each at column 0, the prompt on row 23.
        on_terminal({"lines.avi", "-C"}, "", 1, [&](pc::TextScreen& screen) {
            for (int i = 0; i < 18; ++i) {
                std::string line = "comment line " + std::to_string(i);
                EXPECT_EQ(screen.row_text(3 + i).substr(0, line.size() + 1), line + " ") << i;
            }
            EXPECT_EQ(screen.row_text(23).substr(0, 10), "-- More --");
        });
        // Redirected, the text keeps its own bytes (a line end follows the page).
        int code;
        std::string out = redirected({"lines.avi", "-C"}, code);
        EXPECT_EQ(code, 0);
        // The page break adds CR LF even when the text itself uses bare line feeds, and the text
        // on both sides of it must come through unconverted.
        EXPECT_NE(out.find("\r\n\r\n" + first_page + "\r\n" + text.substr(first_page.size())), std::string::npos)
            << out;
    }
}

}  // namespace
