// The decoder on worker threads gives the sequential decoder's raw file, messages and
// exit code: the damaged streams kept for the fuzzer, and committed streams damaged in
// the middle of their pictures, through one thread and through every core.
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include "tests/mpeg_decode/decode_harness.h"
#include "tests/mpeg_stream/run_harness.h"

namespace {

namespace fs = std::filesystem;
using torvo_test::TempFile;

void one_thread(pc::MachineConfig& m) { m.threads = 1; }
void every_core(pc::MachineConfig& m) { m.threads = 0; }

struct Outcome {
    int code = 0;
    std::string out, err;
    std::vector<uint8_t> raw;
};

// `text` with every `name` in it replaced by `with`.
std::string replaced(std::string text, const std::string& name, const std::string& with) {
    for (size_t at = 0; (at = text.find(name, at)) != std::string::npos; at += with.size())
        text.replace(at, name.size(), with);
    return text;
}

// The messages name the files, which have other names in each run: they read IN and RAW.
Outcome decode(std::vector<std::string> args, const std::vector<uint8_t>& stream,
               void (*threads)(pc::MachineConfig&)) {
    TempFile in(stream), raw;
    args.push_back(in.path);
    args.push_back(raw.path);
    torvo_test::RunResult r = torvo_test::run_torvo(args, "", threads);
    auto named = [&](const std::string& text) { return replaced(replaced(text, in.path, "IN"), raw.path, "RAW"); };
    return {r.code, named(r.out), named(r.err), raw.bytes()};
}

void expect_same_on_every_core(const std::vector<std::string>& args, const std::vector<uint8_t>& stream,
                               const std::string& label) {
    const Outcome one = decode(args, stream, one_thread), all = decode(args, stream, every_core);
    EXPECT_EQ(one.code, all.code) << label;
    EXPECT_EQ(one.out, all.out) << label;
    EXPECT_EQ(one.err, all.err) << label;
    EXPECT_TRUE(one.raw == all.raw) << label << ": raw files of " << one.raw.size() << " and " << all.raw.size()
                                    << " bytes differ";
}

// A kept fuzz input: its first byte picks the options as the fuzz target does (output
// method, palette range, a screen adapter, a trace level or a quiet run).
std::vector<std::string> fuzz_options(uint8_t pick) {
    std::vector<std::string> args = {"-d" + std::to_string((pick & 7) % 5)};
    if (pick & 8) args.push_back("-p0");
    const int high = pick >> 4;
    if (high <= 10) args.push_back("-s" + std::to_string(high));
    else if (high <= 14) args.push_back("-" + std::string(size_t(high - 10), 'v'));
    else args.push_back("-q");
    return args;
}

TEST(EveryCore, KeptDamagedStreamsDecodeAsOnOneThread) {
    size_t files = 0;
    for (const char* dir : {"fuzz/corpus/torvo_stream", "tests/regression/torvo_stream"}) {
        for (const auto& e : fs::directory_iterator(fs::path(SOURCE_DIR) / dir)) {
            std::vector<uint8_t> bytes = decode_test::read_file(e.path());
            if (bytes.empty()) continue;
            const std::vector<uint8_t> stream(bytes.begin() + 1, bytes.end());
            expect_same_on_every_core(fuzz_options(bytes[0]), stream, e.path().string());
            ++files;
        }
    }
    EXPECT_GT(files, 100u);
}

// Damage inside the pictures of streams of many slices, where a picture's slices go to
// the workers: a bit flipped, bytes zeroed, bytes cut out, the file cut short, a slice's
// start code moved up a row (onto the row of the slice before it) or two (above it), at
// six places in each stream; `check` is given each damaged stream, its label and its
// number.
template <class Check>
void for_each_damaged_stream(Check check) {
    const char* streams[] = {"demo.m1v", "ffmpeg_ipb.m1v", "mpeg2enc_f0.m1v"};
    int n = 0;
    for (const char* name : streams) {
        const std::vector<uint8_t> good = decode_test::read_file(std::string(SOURCE_DIR) + "/tests/fixtures/mpeg/" + name);
        ASSERT_GT(good.size(), 1000u) << name;
        for (double at : {0.15, 0.3, 0.45, 0.6, 0.75, 0.9}) {
            for (int kind = 0; kind < 6; ++kind) {
                std::vector<uint8_t> bad = good;
                const size_t p = size_t(at * double(good.size()));
                switch (kind) {
                case 0: bad[p] ^= 0x10; break;
                case 1: std::fill(bad.begin() + long(p), bad.begin() + long(p) + 4, 0); break;
                case 2: bad.erase(bad.begin() + long(p), bad.begin() + long(p) + 9); break;
                case 3: bad.resize(p); break;
                default:
                    for (size_t q = p, up = size_t(kind - 3); q + 4 <= bad.size(); ++q)
                        if (bad[q] == 0 && bad[q + 1] == 0 && bad[q + 2] == 1 && bad[q + 3] > up && bad[q + 3] <= 0xAF) {
                            bad[q + 3] = uint8_t(bad[q + 3] - up);
                            break;
                        }
                    break;
                }
                check(bad, std::string(name) + " damage " + std::to_string(kind) + " at " + std::to_string(p), n++);
            }
        }
    }
}

TEST(EveryCore, DamagedPicturesDecodeAsOnOneThread) {
    const char* methods[] = {"-d0", "-d1", "-d3", "-d4"};
    for_each_damaged_stream([&](const std::vector<uint8_t>& bad, const std::string& label, int n) {
        expect_same_on_every_core({methods[n % 4]}, bad, label);
    });
}

// Where the lines go nowhere, the workers decode pictures several to a batch, each
// anchor before the B pictures before it and those after it waiting for its rows: the
// pictures (as the rows show them) and the messages are the slice loop's, on two threads
// and on four, whole and damaged.
TEST(EveryCore, PicturesToTheNulDeviceDecodeAsOnOneThread) {
    auto expect_same = [](const std::vector<uint8_t>& stream, const std::string& label) {
        decode_test::DecodeOptions o;
        o.nul_device = true;
        o.threads = 1;
        const decode_test::DecodedRun one = decode_test::decode_stream(stream, o);
        for (int threads : {2, 4}) {
            o.threads = threads;
            const decode_test::DecodedRun many = decode_test::decode_stream(stream, o);
            EXPECT_TRUE(one.pictures == many.pictures) << label << " on " << threads << " threads";
            EXPECT_EQ(one.out, many.out) << label;
            EXPECT_EQ(one.err, many.err) << label;
            EXPECT_EQ(one.fatal_message, many.fatal_message) << label;
        }
    };
    for (const char* name : {"demo.m1v", "ffmpeg_ipb.m1v", "mpeg2enc_f0.m1v"})
        expect_same(decode_test::read_file(std::string(SOURCE_DIR) + "/tests/fixtures/mpeg/" + name), name);
    for_each_damaged_stream([&](const std::vector<uint8_t>& bad, const std::string& label, int) {
        expect_same(bad, label);
    });
}

// A sequence header between two pictures that loads other quantiser matrices: the
// pictures after it are not decoded ahead under the matrices before it.
TEST(EveryCore, PicturesAfterNewMatricesDecodeAsOnOneThread) {
    const std::vector<uint8_t> stream =
        decode_test::read_file(std::string(SOURCE_DIR) + "/tests/fixtures/mpeg/matrices.m1v");
    ASSERT_GT(stream.size(), 1000u);
    for (const char* method : {"-d3", "-d0"}) expect_same_on_every_core({method}, stream, method);
}

// The pictures of a stream of many slices go to the workers, all but the last, which
// meets the end of the file and is the slice loop's. Where the lines go nowhere, the
// stream's I and P go one at a time (each is predicted from the one before), then the
// pictures of S|IPBBPBBPBBPBBS|IBB... go six at a time (B B P B B P, B B P B B I), the
// first at the reader and five ahead of it: 16 batches for 96 pictures. Where they go
// out, every picture after the first two is decoded ahead. (On a machine of a number of
// threads given: one of every core would decode pictures on the slice loop while its
// batches ran on one.)
TEST(EveryCore, SlicesOfWholePicturesGoToTheWorkers) {
    const auto bytes = decode_test::read_file(std::string(SOURCE_DIR) + "/tests/fixtures/mpeg/demo.m1v");
    const struct {
        bool nul_device;
        int ahead;
    } cases[] = {{true, 96 - 16}, {false, 99 - 2}};
    for (const auto& k : cases) {
        decode_test::DecodeOptions o;
        o.nul_device = k.nul_device;
        o.threads = 4;
        const decode_test::DecodedRun run = decode_test::decode_stream(bytes, o);
        ASSERT_EQ(run.pictures.size(), 100u);
        if (run.workers < 2) GTEST_SKIP() << "one core";
        EXPECT_EQ(run.pictures_on_workers, 99) << k.nul_device;
        EXPECT_EQ(run.pictures_ahead, k.ahead) << k.nul_device;
    }
}

}  // namespace
