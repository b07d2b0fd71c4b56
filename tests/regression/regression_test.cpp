// Runs every input kept for a fuzz target (its fuzz corpus and the regression inputs of the
// faults it found) through that target: each must end, without a crash, a sanitizer report
// in the sanitizer build or a timeout, and REMARQ must leave its input files as they were.
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include "fuzz/targets.h"

namespace fuzz {
// Test names show the target by name.
void PrintTo(const Target& target, std::ostream* os) { *os << target.name; }
}  // namespace fuzz

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputs_of(const std::string& target) {
    std::vector<fs::path> files;
    for (const fs::path& dir : {fs::path(SOURCE_DIR) / "fuzz/corpus" / target,
                               fs::path(SOURCE_DIR) / "tests/regression" / target}) {
        if (!fs::is_directory(dir)) continue;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file()) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class KeptInputs : public testing::TestWithParam<fuzz::Target> {};

TEST_P(KeptInputs, EndCleanly) {
    const auto files = inputs_of(GetParam().name);
    EXPECT_FALSE(files.empty()) << "no corpus for " << GetParam().name;
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_TRUE(GetParam().one_input(bytes.data(), bytes.size())) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, KeptInputs, testing::ValuesIn(fuzz::targets()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
