// TORVO on system streams and Video CD tracks made by ffmpeg and mjpegtools (at test
// time, by make_streams.sh): the same pictures, text and exit code as for the video
// elementary stream ffmpeg extracts from each, trace positions that point into the file,
// damaged files that end cleanly, and the one-line refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <regex>
#include <sstream>
#include "mpeg/player/input_kind.h"
#include "mpeg/stream/demux.h"
#include "tests/mpeg_stream/run_harness.h"
#include "tests/support/test_streams.h"
#include "tests/mpeg_system/cdxa_writer.h"

using torvo_test::read_text;
using torvo_test::run_torvo;
using torvo_test::RunResult;
using torvo_test::write_file;

namespace {

using Bytes = std::vector<uint8_t>;

std::string streams_dir() { return std::string(TEST_BUILD_DIR) + "/streams"; }
std::string path(const std::string& name) { return streams_dir() + "/" + name; }

Bytes read_bytes(const std::string& p) {
    std::string s = read_text(p);
    return {s.begin(), s.end()};
}

bool exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// File offsets of the pack start codes.
std::vector<size_t> packs_of(const Bytes& b) {
    std::vector<size_t> at;
    for (size_t i = 0; i + 4 <= b.size(); ++i)
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1 && b[i + 3] == 0xBA) at.push_back(i);
    return at;
}

bool has_video(const Bytes& b) {
    for (size_t i = 0; i + 4 <= b.size(); ++i)
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1 && b[i + 3] == 0xE0) return true;
    return false;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes slice(const Bytes& b, size_t from, size_t to) { return Bytes(b.begin() + long(from), b.begin() + long(to)); }

// Bytes with no start code prefix in them.
Bytes garbage(size_t n) {
    std::mt19937 random(7);
    Bytes g(n);
    for (auto& v : g) v = uint8_t(2 + random() % 254);
    return g;
}

class System : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // One set of streams for every test process of this suite.
        const std::string dir = streams_dir();
        ASSERT_TRUE(test_support::make_test_streams(std::string(TEST_SOURCE_DIR) + "/make_streams.sh", dir))
            << "ffmpeg, mpeg2enc and mplex are needed";
        made();
    }

    // Every test process of the suite makes the same files while others may be reading
    // them: each takes its name whole, by a rename.
    static void publish(const std::string& name, const Bytes& bytes) {
        const std::string part = name + "." + std::to_string(getpid());
        write_file(part, bytes);
        ASSERT_EQ(std::rename(part.c_str(), name.c_str()), 0);
    }

    // The damaged variants and the Video CD tracks, made from the streams.
    static void made() {
        const Bytes audio = read_bytes(path("with_audio.mpg"));
        const std::vector<size_t> p = packs_of(audio);
        ASSERT_GE(p.size(), 4u);
        // [a, b): a pack from the middle with a video packet in it.
        size_t k = 1;
        while (k + 1 < p.size() && !has_video(slice(audio, p[k], p[k + 1]))) ++k;
        ASSERT_LT(k + 1, p.size());
        const size_t a = p[k], b = p[k + 1];
        publish(path("junk_first.mpg"), cat({Bytes(300, 0), garbage(700), audio}));
        publish(path("garbage.mpg"), cat({slice(audio, 0, a), garbage(3000), slice(audio, a, audio.size())}));
        publish(path("lost_pack.mpg"), cat({slice(audio, 0, a), slice(audio, b, audio.size())}));
        publish(path("cut_pack.mpg"), cat({slice(audio, 0, a + (b - a) / 2), slice(audio, b, audio.size())}));
        publish(path("cut_file.mpg"), slice(audio, 0, b - 100));
        // One pack of video from the middle of a stream in a stream of audio alone.
        const Bytes tone = read_bytes(path("audio_only.mpg"));
        const std::vector<size_t> q = packs_of(tone);
        ASSERT_GE(q.size(), 4u);
        publish(path("video_in_audio.mpg"),
                   cat({slice(tone, 0, q[2]), slice(audio, a, b), slice(tone, q[2], tone.size())}));
        const Bytes vcd = read_bytes(path("vcd.mpg"));
        publish(path("vcd.dat"), torvo_test::cdxa_track(vcd));
        publish(path("vcd_empty_sector.dat"), torvo_test::cdxa_track(vcd, 5));
        const std::string m1v = path("lost_pack.m1v"), part = m1v + "." + std::to_string(getpid());
        const std::string extract = "ffmpeg -hide_banner -loglevel error -y -i '" + path("lost_pack.mpg") +
                                    "' -map 0:v -c copy -f mpeg1video '" + part + "'";
        ASSERT_EQ(std::system(extract.c_str()), 0);
        ASSERT_EQ(std::rename(part.c_str(), m1v.c_str()), 0);
    }
};

// Each input and the elementary stream whose pictures and messages it must give.
struct Kind {
    const char* input;
    const char* video;
    bool whole = true;  // ends with its last picture, exit code 0
};
const Kind kKinds[] = {
    {"video_only.mpg", "video_only.m1v"}, {"with_audio.mpg", "with_audio.m1v"}, {"vcd.mpg", "vcd.m1v"},
    {"mplex.mpg", "mplex.m1v"},           {"two_videos.mpg", "two_videos.m1v"},           {"vcd.dat", "vcd.m1v"},               {"vcd_empty_sector.dat", "vcd.m1v"},
    {"junk_first.mpg", "with_audio.m1v"}, {"garbage.mpg", "with_audio.m1v"},    {"lost_pack.mpg", "lost_pack.m1v", false},
};

struct Decoded {
    RunResult run;
    Bytes raw;
};

Decoded decode(const std::vector<std::string>& options, const std::string& input,
               void (*machine_setup)(pc::MachineConfig&) = nullptr) {
    torvo_test::TempFile out({}, "torvo_system_raw");
    std::vector<std::string> args = options;
    args.push_back(input);
    args.push_back(out.path);
    Decoded d{run_torvo(args, "", machine_setup), out.bytes()};
    return d;
}

TEST_F(System, EveryKindGivesThePicturesAndTextOfItsVideoStream) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.input);
        for (const char* method : {"-d3", "-d0"}) {
            Decoded mux = decode({method}, path(k.input)), video = decode({method}, path(k.video));
            EXPECT_EQ(mux.run.code, k.whole ? 0 : 1);
            EXPECT_EQ(mux.run.code, video.run.code);
            if (k.whole) {
                EXPECT_EQ(mux.run.err, "");
            }
            // The position of the end of the video differs, the rest is the same.
            const std::regex pos("pos=\\d+");
            EXPECT_EQ(std::regex_replace(mux.run.err, pos, ""), std::regex_replace(video.run.err, pos, ""));
            EXPECT_EQ(mux.run.out, video.run.out);  // Frame lines and decoder messages
            EXPECT_GT(mux.raw.size(), 800u);
            EXPECT_TRUE(mux.raw == video.raw) << method;
        }
    }
}

// A system stream's pictures go to the worker threads as an elementary stream's do, its
// video read ahead through the demultiplexer: every kind, the damaged ones included,
// gives on every core (and on two threads) the pictures, messages and exit code it gives
// on one.
TEST_F(System, EveryCoreGivesWhatOneThreadGives) {
    std::vector<const char*> inputs = {"cut_pack.mpg", "cut_file.mpg", "video_in_audio.mpg"};
    for (const Kind& k : kKinds) inputs.push_back(k.input);
    for (const char* input : inputs) {
        for (const char* method : {"-d3", "-d0"}) {
            SCOPED_TRACE(std::string(input) + " " + method);
            const Decoded one = decode({method}, path(input), [](pc::MachineConfig& m) { m.threads = 1; });
            for (auto threads : {+[](pc::MachineConfig& m) { m.threads = 0; }, +[](pc::MachineConfig& m) { m.threads = 2; }}) {
                const Decoded many = decode({method}, path(input), threads);
                EXPECT_EQ(one.run.code, many.run.code);
                EXPECT_EQ(one.run.out, many.run.out);
                EXPECT_EQ(one.run.err, many.run.err);
                EXPECT_TRUE(one.raw == many.raw);
            }
        }
    }
}

TEST_F(System, PlaysOnTheScreen) {
    for (const char* input : {"with_audio.mpg", "mplex.mpg", "vcd.dat"}) {
        SCOPED_TRACE(input);
        RunResult r = run_torvo({path(input)});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "");
        RunResult vesa = run_torvo({"-s1", "-d4", path(input)});
        EXPECT_EQ(vesa.code, 0);
        EXPECT_EQ(vesa.err, "");
    }
}

// "... at N" names the file offset just after the start code: its last byte is at N - 1.
TEST_F(System, TracePositionsPointIntoTheFile) {
    const std::regex traced(R"((Sequence header|Group Of Pictures|Picture header|Slice header (\d+)) at (\d+))");
    for (const Kind& k : {kKinds[1], kKinds[3], kKinds[4]}) {
        SCOPED_TRACE(k.input);
        const Bytes file = read_bytes(path(k.input));
        Decoded mux = decode({"-v"}, path(k.input)), video = decode({"-v"}, path(k.video));
        EXPECT_EQ(std::regex_replace(mux.run.out, std::regex(" at \\d+"), ""),
                  std::regex_replace(video.run.out, std::regex(" at \\d+"), ""));
        std::istringstream lines(mux.run.out);
        int checked = 0;
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (!std::regex_match(line, m, traced)) continue;
            const size_t at = std::stoul(m[3]);
            ASSERT_LE(at, file.size());
            const uint8_t id = m[1] == "Sequence header" ? 0xB3 : m[1] == "Group Of Pictures" ? 0xB8
                               : m[1] == "Picture header" ? 0x00 : uint8_t(std::stoi(m[2]));
            EXPECT_EQ(file[at - 1], id) << line;
            ++checked;
        }
        EXPECT_GT(checked, 20);
    }
}

// The demultiplexer on its own: the video bytes are those ffmpeg extracts, and the audio
// packets reach a packet sink with their PTS, making up the mp2 stream ffmpeg extracts.
TEST_F(System, VideoGoesToTheBitReaderAndAudioToThePacketSink) {
    for (const char* name : {"with_audio", "mplex"}) {
        SCOPED_TRACE(name);
        torvo_test::StreamHarness h(read_bytes(path(std::string(name) + ".mpg")));
        h.c.settings.input_name = name;
        torvo::open_input_stream(h.c);
        ASSERT_TRUE(h.c.stream.system.active);
        Bytes audio;
        int packets = 0, stamped = 0;
        h.c.stream.system.packet_sink = [&](const torvo::SystemPacket& p) {
            EXPECT_EQ(p.stream_id, 0xC0);
            audio.insert(audio.end(), p.data, p.data + p.size);
            ++packets;
            stamped += p.has_pts;
        };
        Bytes video, block(5000);
        size_t most_segments = 0, reads = 0;
        while (size_t n = torvo::demux_read(h.c, block.data(), block.size())) {
            video.insert(video.end(), block.begin(), block.begin() + long(n));
            most_segments = std::max(most_segments, h.c.stream.system.segments.size());
            ++reads;
        }
        EXPECT_TRUE(video == read_bytes(path(std::string(name) + ".m1v")));
        // A reader into a buffer of its own (as the sound's) keeps the places of no more
        // than the packets of its last read: they do not pile up over a long file.
        EXPECT_LE(most_segments, 4u) << reads << " reads";
        EXPECT_TRUE(audio == read_bytes(path(std::string(name) + ".mp2")));
        EXPECT_GT(packets, 2);
        EXPECT_GT(stamped, 0);
    }
}

TEST_F(System, DamagedStreamsEndCleanly) {
    const Decoded whole = decode({"-q", "-d3"}, path("with_audio.mpg"));
    const size_t picture = 176 * 144;
    // A pack cut in the middle of a video packet, whose length runs into the next pack:
    // the packet ends at the next pack start code, the pictures before the cut are
    // those of the whole stream, and the video runs out before a picture is complete.
    // The file ends inside a video packet: "EOF" at the end of the file.
    for (const char* input : {"cut_pack.mpg", "cut_file.mpg"}) {
        SCOPED_TRACE(input);
        Decoded cut = decode({"-q", "-d3"}, path(input));
        EXPECT_EQ(cut.run.code, 1);
        EXPECT_TRUE(std::regex_match(cut.run.err, std::regex("pos=\\d+\nEOF\n"))) << cut.run.err;
        ASSERT_GT(cut.raw.size(), 800 + 8 * picture);
        EXPECT_TRUE(std::equal(cut.raw.begin(), cut.raw.begin() + 800 + 8 * picture, whole.raw.begin()));
    }
    EXPECT_EQ(decode({"-q"}, path("cut_file.mpg")).run.err,
              "pos=" + std::to_string(read_bytes(path("cut_file.mpg")).size()) + "\nEOF\n");
    // Video from the middle of a stream, alone among audio packets: as an elementary
    // stream that starts there, its start codes are passed over up to a picture header,
    // and a picture before any sequence header has no size.
    Decoded lone = decode({"-d3"}, path("video_in_audio.mpg"));
    EXPECT_EQ(lone.run.code, 1);
    EXPECT_EQ(lone.run.err, "Invalid picture size 0x0\n");
    EXPECT_GT(torvo_test::count_lines_starting(lone.run.out, "Unexpected startcode (ignored)"), 0);
}

TEST_F(System, WhatCannotBeDecodedIsRefusedInOneLine) {
    const char* const mpeg2 = " is an MPEG-2 stream: only MPEG-1 video is supported\n";
    const struct {
        const char* input;
        const char* message;
        bool name_first;
    } refused[] = {
        {"audio_only.mpg", "No MPEG-1 video stream in ", false}, {"mpeg2.m2v", mpeg2, true},
        {"mpeg2.vob", mpeg2, true},                              {"mpeg2_in_system.mpg", mpeg2, true},
    };
    for (const auto& r : refused) {
        for (const char* screen : {"-q", "-s1"}) {
            SCOPED_TRACE(std::string(r.input) + " " + screen);
            const std::string in = path(r.input), out = torvo_test::temp_path("torvo_refused");
            std::remove(out.c_str());
            RunResult run = run_torvo({screen, in, out});
            EXPECT_EQ(run.code, 1);
            EXPECT_EQ(run.err, r.name_first ? in + r.message : r.message + in + "\n");
            EXPECT_EQ(run.out, "");
            EXPECT_FALSE(exists(out)) << "the raw file was created";
            std::remove(out.c_str());
        }
    }
}

TEST(InputKind, ToldByTheFirstBytes) {
    using torvo::InputKind;
    const struct {
        Bytes start;
        InputKind kind;
    } cases[] = {
        {{0, 0, 1, 0xB3, 0x10}, InputKind::elementary},
        {{0, 0, 1, 0xBA, 0x21, 0, 1}, InputKind::system},
        {{0, 0, 1, 0xBA, 0x44, 0, 4}, InputKind::system},  // MPEG-2: the demultiplexer refuses it
        {{0, 0, 0, 9, 9, 0, 0, 1, 0xBA, 0x21, 0}, InputKind::system},
        {{0, 0, 1, 0xB3, 0, 0, 1, 0xBA, 0x21, 0}, InputKind::elementary},
        {{0, 0, 1, 0xBA, 0x00, 0, 0, 1, 0xB3, 0}, InputKind::elementary},  // no pack header
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'C', 'D', 'X', 'A'}, InputKind::video_cd},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, InputKind::elementary},
    };
    for (const auto& c : cases) EXPECT_EQ(int(torvo::input_kind(c.start.data(), c.start.size()).kind), int(c.kind));
    // A pack start code past the first 64 KB is not looked for.
    Bytes late(70000, 0);
    late[66000 + 2] = 1, late[66000 + 3] = 0xBA, late[66000 + 4] = 0x21;
    EXPECT_EQ(int(torvo::input_kind(late.data(), late.size()).kind), int(InputKind::elementary));
}

}  // namespace
