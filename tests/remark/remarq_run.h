// Runs REMARQ in-process on a fresh virtual PC, in a scratch directory of AVI and text
// files that the test builds.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "remark/remarq.h"
#include "tests/doslib/test_machine.h"
#include "tests/support/avi_writer.h"

namespace remark_test {

using avi_writer::Bytes;

// The 80-column title line: its three texts at columns 0, 28 and 68.
inline std::string title_line() {
    std::string line(80, ' ');
    line.replace(0, 6, "REMARQ");
    line.replace(28, 24, "Add Text Comments to AVI");
    line.replace(68, 11, "Version 1.1");
    return line;
}
const std::string kTitle = title_line();

struct Result {
    int code = -1;
    std::string output;
};

inline Result run_remarq(const std::vector<std::string>& args, pc::MachineConfig config = {}) {
    doslib_test::TestMachine t(config);
    std::vector<std::string> words{"remarq"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    Result r;
    r.code = remarq::run(int(words.size()), argv.data(), t.m());
    r.output = t.output();
    return r;
}

// A test in its own scratch directory as the working directory, so names stay short.
class InScratch : public ::testing::Test {
public:
    doslib_test::ScratchDir files;
    std::string old_dir;
    void SetUp() override {
        char buf[4096];
        old_dir = getcwd(buf, sizeof buf);
        ASSERT_EQ(chdir(files.path.c_str()), 0);
    }
    void TearDown() override { (void)!chdir(old_dir.c_str()); }
    void put(const std::string& name, const Bytes& bytes) { avi_writer::write_file(files / name, bytes); }
    void put_text(const std::string& name, const std::string& text) { files.write(name, text); }
    Bytes get(const std::string& name) { return avi_writer::read_file(files / name); }
};

// A small AVI: 8x4 DIB frames, an audio chunk between them, the index of the given kind.
inline avi_writer::Built small_avi(avi_writer::Index index = avi_writer::Index::kRelative) {
    avi_writer::AviSpec spec;
    spec.audio = true;
    spec.index = index;
    for (int i = 0; i < 4; ++i) {
        spec.chunks.push_back({"00db", Bytes(32, uint8_t(17 * i + 1))});
        spec.chunks.push_back({"01wb", Bytes(7, 0x80), 0});
    }
    return avi_writer::build(spec);
}

// Text of n bytes: lines of 38 letters, each ending in CR LF.
inline std::string text_of(size_t n) {
    std::string s;
    while (s.size() < n) s += "the quick brown fox jumps over the dog\r\n";
    s.resize(n);
    return s;
}

}  // namespace remark_test
