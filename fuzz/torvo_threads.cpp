// TORVO decoding a stream on one worker thread and on four: the exit code, the console's
// text and the raw file must be the same, as the decoder on worker threads promises. The
// first byte picks the run: bits 0-2 the output method (mod 5), bit 3 the full-range
// palette, bit 4 a quiet run, bit 5 the NUL device for the raw file (where the workers
// decode several pictures a batch, and only the messages show). The fuzzer passes over
// streams declaring pictures of more than 36,864 samples; pictures of 100 macroblocks and
// more (25,600 samples) go to the worker threads, smaller ones stay on the slice loop.
#include <cstdio>
#include <fstream>
#include <iterator>
#include "fuzz/harness.h"
#include "fuzz/targets.h"
#include "mpeg/torvo.h"

namespace fuzz {

namespace {

struct Outcome {
    int code = 0;
    std::string console, raw;
};

// The run's outcome, the raw file at `raw` read back (and removed) when given.
Outcome decode(std::vector<std::string> args, int threads, const std::string& raw) {
    Outcome o;
    o.code = run_on_threads(torvo::run, std::move(args), threads, o.console);
    if (!raw.empty()) {
        std::ifstream in(raw, std::ios::binary);
        o.raw.assign(std::istreambuf_iterator<char>(in), {});
        std::remove(raw.c_str());
    }
    return o;
}

}  // namespace

bool torvo_threads_worth_fuzzing(const uint8_t* data, size_t size) { return pictures_within(data, size, 36864); }

bool torvo_threads(const uint8_t* data, size_t size) {
    if (size < 1) return true;
    const uint8_t pick = data[0];
    std::vector<std::string> args = {"torvo", "-d" + std::to_string((pick & 7) % 5)};
    if (pick & 8) args.push_back("-p0");
    if (pick & 16) args.push_back("-q");
    args.push_back(put_file("IN.MPG", data + 1, size - 1));
    const std::string raw = pick & 32 ? "" : scratch_dir() + "/OUT.RAW";
    args.push_back(raw.empty() ? "/dev/null" : raw);
    const Outcome one = decode(args, 1, raw), four = decode(args, 4, raw);
    return one.code == four.code && one.console == four.console && one.raw == four.raw;
}

}  // namespace fuzz
