// A TORVO context on a fresh headless machine whose input is a temporary file and
// whose standard output and error are captured in files.
#pragma once
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "mpeg/context.h"
#include "pc/virtual_pc.h"
#include "tests/support/captured_output.h"

namespace torvo_test {

inline std::string temp_path(const char* stem) {
    std::string name = std::string("/tmp/") + stem + "_XXXXXX";
    int fd = mkstemp(name.data());
    ::close(fd);
    return name;
}

inline std::string read_text(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

inline void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Captured standard output and error for one machine.
struct Console : test_support::CapturedOutput {
    Console() : CapturedOutput("torvo_console") {}
    std::string out() const { return out_text(); }
    std::string err() const { return err_text(); }
};

// A context reading the given bytes through the bit reader, on a machine of `threads`
// worker threads (0: every core, of which its batches use as many as pay).
struct StreamHarness {
    explicit StreamHarness(const std::vector<uint8_t>& bytes, int threads = 0)
        : machine(config(threads)), c(machine), path(temp_path("torvo_in")) {
        write_file(path, bytes);
        c.stream.input_file = int32_t(machine.dos().open(path.c_str(), 0).value);
    }
    ~StreamHarness() { std::remove(path.c_str()); }
    pc::MachineConfig config(int threads) const {
        pc::MachineConfig m = console.config();
        m.threads = threads;
        return m;
    }
    Console console;
    pc::VirtualPc machine;
    torvo::Context c;
    std::string path;
};

}  // namespace torvo_test
