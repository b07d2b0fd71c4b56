/*
 * Runs the whole program on small built streams, fixture streams and a raw picture file, and
 * checks the exit code, the captured text, the raw output and the final video mode. Most tests put
 * a stream in a temporary file, call run_torvo and predict the output size from the two constants
 * below. The temporary files are removed with their objects, so these must outlive the run and the
 * checks on their bytes.
 */
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include "tests/mpeg_stream/run_harness.h"
#include "tests/mpeg_stream/stream_builder.h"

using torvo_test::run_torvo;
using torvo_test::RunResult;
using torvo_test::StreamBuilder;
using torvo_test::TempFile;

namespace {

constexpr size_t kHeader = 800;   // raw file header and palette
// One byte for each pixel of the builder's default 16x16 picture. A raw file of four pictures
// therefore holds 800 + 4 * 256 = 1824 bytes.
constexpr size_t kFrame = 16 * 16;

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// I P B B in decoding order, each picture one macroblock.
StreamBuilder ipbb() {
    // The temporal references 0, 3, 1, 2 show the P picture last although it is decoded second. No
    // end code is added, so a test can leave it out or append it with end().
    StreamBuilder b;
    b.sequence().gop().picture('I', 0).picture('P', 3).picture('B', 1).picture('B', 2);
    return b;
}

}  // namespace

// The Frame numbers follow decoding order: the P picture is traced as 1 although its temporal
// reference is 3. Without an end code the file size must still come to four pictures, so the end
// of the file has to release the last anchor too.
TEST(Run, EveryPictureIsWrittenWithOrWithoutTheEndCode) {
    for (bool end_code : {true, false}) {
        SCOPED_TRACE(end_code ? "end code" : "no end code");
        StreamBuilder b = ipbb();
        if (end_code) b.end();
        TempFile in(b.bytes(), "torvo_in"), out({}, "torvo_raw");
        RunResult r = run_torvo({in.path, out.path});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "Frame    0 (I)\nFrame    1 (P)\nFrame    2 (B)\nFrame    3 (B)\ndecoding time: 0s\n");
        EXPECT_EQ(out.bytes().size(), kHeader + 4 * kFrame);
    }
}

TEST(Run, StreamCutInsideAPictureFailsAfterWritingTheCompletePictures) {
    // The last B picture loses its slice: the file ends right after its header.
    StreamBuilder b;
    b.sequence().gop().picture('I', 0).picture('P', 3).picture('B', 1).picture('B', 2, false);
    TempFile in(b.bytes(), "torvo_in"), out({}, "torvo_raw");
    RunResult r = run_torvo({"-q", in.path, out.path});
    EXPECT_EQ(r.code, 1);
    // The reported position is the full length of the file, since the input runs out where the
    // missing slice would start.
    EXPECT_EQ(r.err, "pos=" + std::to_string(b.size()) + "\nEOF\n");
    // I and the first B went out while decoding, P (the last complete anchor) at the end.
    EXPECT_EQ(out.bytes().size(), kHeader + 3 * kFrame);
}

// Both pictures carry temporal reference 0, so the traced 0 and 1 can only come from counting the
// pictures.
TEST(Run, PictureTypeLettersAndQuiet) {
    StreamBuilder b;
    b.sequence().picture('I').picture('D').end();
    TempFile in(b.bytes(), "torvo_in"), out({}, "torvo_raw");
    // Only the trace lines of this program: the decoder has its own view of D pictures.
    EXPECT_EQ(torvo_test::lines_starting(run_torvo({in.path, out.path}).out, "Frame"),
              "Frame    0 (I)\nFrame    1 (D)\n");
    RunResult quiet = run_torvo({"-q", in.path, out.path});
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.code, 0);
}

TEST(Run, NoPictureMeansNoRawFile) {
    StreamBuilder b;
    b.sequence().gop().end();
    TempFile in(b.bytes(), "torvo_in");
    // A TempFile would create the file and spoil the check that none appears, so the name is
    // derived from the unique input path.
    std::string out = in.path + ".raw";
    RunResult r = run_torvo({in.path, out});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "decoding time: 0s\n");
    EXPECT_FALSE(exists(out));
}

TEST(Run, KeyBeforeTheFirstPictureEndsTheRun) {
    StreamBuilder b = ipbb();
    TempFile in(b.end().bytes(), "torvo_in");
    std::string out = in.path + ".raw";
    // The scripted key is due at time zero, so it is already waiting when the run looks for one.
    // Stopping this way counts as success, with code 0 and no raw file.
    RunResult r = run_torvo({in.path, out}, "0s:x");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "decoding time: 0s\n");
    EXPECT_FALSE(exists(out));
}

// A directory given as input must be reported like a missing file. The last row uses a good
// stream, so that the failure can only come from the output path.
TEST(Run, FileErrors) {
    std::string missing = "/nonexistent_torvo_dir/in.mpg";
    std::string dir = "/tmp";
    StreamBuilder b = ipbb();
    TempFile in(b.end().bytes(), "torvo_in");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{missing, "out.raw"}, "Input file " + missing + " not found\n"},
        {{"-q", dir, "out.raw"}, "Input file /tmp not found\n"},
        {{in.path, "/nonexistent_torvo_dir/out.raw"}, "Couldn't create /nonexistent_torvo_dir/out.raw\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.err);
        RunResult r = run_torvo(k.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, k.err);
    }
}

// Real streams from two encoders: every picture header is found.
TEST(Run, FixtureStreamsTraceEveryPicture) {
    for (const char* name : {"ffmpeg_ipb.m1v", "ffmpeg_ip_odd.m1v", "mpeg2enc_f0.m1v", "demo.m1v"}) {
        SCOPED_TRACE(name);
        std::string stream = std::string(TORVO_FIXTURES) + "/" + name;
        int pictures = 0;
        // If the count file cannot be read, pictures stays 0 and the assertion below stops the
        // test.
        std::ifstream(stream + ".pictures") >> pictures;
        ASSERT_GT(pictures, 0);
        TempFile out({}, "torvo_raw");
        RunResult r = run_torvo({"-v", stream, out.path});
        EXPECT_EQ(torvo_test::count_lines_starting(r.out, "Frame"), pictures);
        EXPECT_EQ(r.code, 0) << r.err;
        // Each traced position is the byte after its start code in the file.
        std::string bytes = torvo_test::read_text(stream);
        std::istringstream trace(r.out);
        int headers = 0;
        for (std::string line; std::getline(trace, line);) {
            // A start code at offset 0 is traced as position 4: its prefix fills bytes 0 to 2 and
            // its code byte is byte 3. Below 4 the subtraction would wrap, and past the end substr
            // would throw, hence the assertions before the comparison.
            size_t at = line.find(" at ");
            if (at == std::string::npos) continue;
            long pos = std::stol(line.substr(at + 4));
            ASSERT_GE(pos, 4) << line;
            ASSERT_LE(size_t(pos), bytes.size()) << line;
            EXPECT_EQ(bytes.substr(size_t(pos) - 4, 3), std::string("\0\0\1", 3)) << line;
            if (line.starts_with("Picture header")) {
                // The start code of a picture is 00 00 01 00, so its last byte is zero.
                EXPECT_EQ(bytes[size_t(pos) - 1], '\0') << line;
            }
            ++headers;
        }
        // Other headers are traced as well, so the total must exceed the pictures. This also fails
        // if no line with a position was found and the loop checked nothing.
        EXPECT_GT(headers, pictures);
    }
}

TEST(Run, ExtendedKeyEndsTheRunAfterOnePicture) {
    // 00h first (no key), its second byte at the next pass.
    StreamBuilder b = ipbb();
    TempFile in(b.end().bytes(), "torvo_in"), out({}, "torvo_raw");
    // The first byte of the arrow key reads as no key, so one picture is decoded before the second
    // byte ends the run. That leaves 800 + 256 = 1056 bytes.
    RunResult r = run_torvo({in.path, out.path}, "0s:left");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "Frame    0 (I)\ndecoding time: 0s\n");
    EXPECT_EQ(out.bytes().size(), kHeader + kFrame);
}

TEST(Run, RawPictureFileIsPlayedBack) {
    std::vector<uint8_t> raw = {'m', 'h', 'w', 'a', 'n', 'h', 0, 4, 0, 16, 0, 16, 1, 0};
    // Pads the rest of the header area and two whole pictures with one value, 1312 bytes in all.
    raw.resize(kHeader + 2 * kFrame, 0x20);
    TempFile in(raw, "torvo_raw");
    RunResult r = run_torvo({in.path}, "0.5s:esc");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find("Frame"), std::string::npos);
    EXPECT_TRUE(r.out.ends_with(" frames/s")) << r.out;
}

TEST(Run, ScreenReturnsToTextModeHoweverTheRunEnds) {
    StreamBuilder whole = ipbb();
    whole.end();
    StreamBuilder cut;
    // The P picture has no slice, so this stream fails after the screen run has begun, which
    // covers the error path.
    cut.sequence().picture('I').picture('P', 1, false);
    TempFile good(whole.bytes(), "torvo_in"), bad(cut.bytes(), "torvo_in");
    RunResult ended = run_torvo({good.path});
    EXPECT_EQ(ended.code, 0);
    EXPECT_EQ(ended.video_mode, 3);
    RunResult failed = run_torvo({"-s0", bad.path});
    EXPECT_EQ(failed.code, 1);
    EXPECT_EQ(failed.err, "pos=" + std::to_string(cut.size()) + "\nEOF\n");
    EXPECT_EQ(failed.video_mode, 3);
}

TEST(Run, ScreenAndFileTogetherWriteEveryPictureAndPrintNothing) {
    StreamBuilder b = ipbb();
    TempFile in(b.end().bytes(), "torvo_in"), out({}, "torvo_raw");
    // Choosing an adapter forces quiet, so -v has no effect here.
    RunResult r = run_torvo({"-v", "-s0", in.path, out.path});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(out.bytes().size(), kHeader + 4 * kFrame);
    EXPECT_EQ(r.video_mode, 3);
}

// The symbolic link shows that comparing path names is not enough. The refusal must also come
// before the output is opened for writing, which would empty the input.
TEST(Run, OutputNamingTheInputIsRefusedAndTheInputKept) {
    StreamBuilder b = ipbb();
    TempFile in(b.end().bytes(), "torvo_in");
    std::string link = in.path + ".lnk";
    ASSERT_EQ(::symlink(in.path.c_str(), link.c_str()), 0);
    for (const std::string& out : {in.path, link}) {
        SCOPED_TRACE(out);
        RunResult r = run_torvo({in.path, out});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "Couldn't create " + out + " (it is the input file)\n");
        EXPECT_EQ(in.bytes(), b.bytes());
    }
    // Removes the link itself, not its target; no TempFile owns it.
    std::remove(link.c_str());
}

TEST(Run, StreamFromAPipeIsDecoded) {
    StreamBuilder b = ipbb();
    b.end();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The whole stream is written before the run starts in the same thread, which works because
    // these few bytes fit in the pipe's buffer. Closing the write end then lets the reader see the
    // end of the file.
    ASSERT_EQ(::write(fds[1], b.bytes().data(), b.size()), ssize_t(b.size()));
    ::close(fds[1]);
    TempFile out({}, "torvo_raw");
    RunResult r = run_torvo({"-q", "/dev/fd/" + std::to_string(fds[0]), out.path});
    ::close(fds[0]);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(out.bytes().size(), kHeader + 4 * kFrame);
}

TEST(Run, FailureAfterTheRawFileWasCreatedLeavesWhatItWasGiven) {
    // No VESA BIOS for adapter 1: the mode set fails after the header and palette.
    StreamBuilder b = ipbb();
    TempFile in(b.end().bytes(), "torvo_in"), out({}, "torvo_raw");
    // The lambda captures nothing, so it converts to the plain function pointer that run_torvo
    // takes, and it changes the configuration before the machine is built.
    RunResult r = run_torvo({"-s1", in.path, out.path}, "", [](pc::MachineConfig& m) { m.no_vesa = true; });
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err, "");
    EXPECT_EQ(out.bytes().size(), kHeader);
    EXPECT_EQ(r.video_mode, 3);
}
