// Every committed stream decoded with every output method and palette range, on one
// worker thread, two and every core: the raw file's SHA-256 and the exit code must match
// the table make_golden.sh recorded. Speed work must leave every output byte as it was.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>
#include "mpeg/torvo.h"
#include "tests/golden/sha256.h"
#include "pc/virtual_pc.h"
#include "tests/support/captured_output.h"

namespace {

// One row of the table. code is the exit code to expect, so a stream that ends in an error can be
// recorded too.
struct GoldenCase {
    std::string sha;
    int code = 0;
    std::string stream;                // relative to tests/fixtures
    std::vector<std::string> options;
};

// gtest finds this by argument-dependent lookup and uses it to show a failing parameter, so it
// must stay in GoldenCase's namespace.
void PrintTo(const GoldenCase& k, std::ostream* os) {
    *os << k.stream;
    for (const auto& o : k.options) *os << ' ' << o;
}

// A row is digest, exit code, stream and then any number of options, split at white space, so no
// field can contain a blank. A table that cannot be opened yields no cases, which the size check
// in GoldenTable catches.
std::vector<GoldenCase> load_table() {
    std::vector<GoldenCase> cases;
    std::ifstream f(GOLDEN_TABLE);
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        GoldenCase k;
        words >> k.sha >> k.code >> k.stream;
        for (std::string o; words >> o;) k.options.push_back(o);
        cases.push_back(k);
    }
    return cases;
}

// A case and the machine's worker threads (0: every core).
using ThreadedCase = std::tuple<GoldenCase, int>;

// gtest wants unique names of letters, digits and underscores. For example, a.mpg with -d0 and -p1
// on two threads becomes a_mpg_d0_p1_threads2.
std::string case_name(const testing::TestParamInfo<ThreadedCase>& info) {
    const GoldenCase& k = std::get<0>(info.param);
    std::string name = k.stream;
    for (const auto& o : k.options) name += o;
    const int threads = std::get<1>(info.param);
    name += threads ? "_threads" + std::to_string(threads) : "_every_core";
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

class Golden : public testing::TestWithParam<ThreadedCase> {};

TEST(GoldenTable, CoversEveryStreamAndMethod) {
    // 11 streams, -d0 to -d4 each with -p0 and -p1.
    EXPECT_GE(load_table().size(), 110u);
}

TEST(Sha256, KnownDigests) {
    // The third input is 56 bytes long: with the padding byte and the 8-byte length it no longer
    // fits one 64-byte block, so a second one is needed.
    struct { std::string in, digest; } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(golden::sha256_hex(std::vector<uint8_t>(k.in.begin(), k.in.end())), k.digest) << k.in;
}

TEST_P(Golden, RawFileUnchanged) {
    const GoldenCase& k = std::get<0>(GetParam());
    test_support::ScratchDir dir("torvo_golden");
    const std::string raw = dir / "out.raw";
    std::vector<std::string> args{"torvo"};
    args.insert(args.end(), k.options.begin(), k.options.end());
    args.push_back(std::string(FIXTURES) + "/" + k.stream);
    args.push_back(raw);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // The closing null is not an argument, so the count passed to run comes from args, not argv.
    argv.push_back(nullptr);

    int null_fd = ::open("/dev/null", O_RDWR);
    pc::MachineConfig cfg = test_support::headless();
    cfg.in_fd = -1;
    cfg.out_fd = cfg.err_fd = null_fd;
    cfg.threads = std::get<1>(GetParam());
    int code;
    {
        // The machine is gone before its descriptor is closed and the raw file is read.
        pc::VirtualPc machine(cfg);
        code = torvo::run(int(args.size()), argv.data(), machine);
        machine.shutdown();
    }
    ::close(null_fd);
    std::ifstream f(raw, std::ios::binary);
    // A raw file that was never made reads as no bytes, so its digest is that of empty input.
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), {}};
    EXPECT_EQ(code, k.code);
    EXPECT_EQ(golden::sha256_hex(bytes), k.sha) << bytes.size() << " bytes";
}

// Each row runs three times, so 110 rows make 330 tests.
INSTANTIATE_TEST_SUITE_P(Streams, Golden, testing::Combine(testing::ValuesIn(load_table()), testing::Values(1, 2, 0)),
                         case_name);

}  // namespace
