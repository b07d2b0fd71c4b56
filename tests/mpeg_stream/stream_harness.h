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
struct Console {
    Console() : out_path(temp_path("torvo_stdout")), err_path(temp_path("torvo_stderr")) {
        out_fd = ::open(out_path.c_str(), O_WRONLY | O_TRUNC);
        err_fd = ::open(err_path.c_str(), O_WRONLY | O_TRUNC);
    }
    ~Console() {
        ::close(out_fd);
        ::close(err_fd);
        std::remove(out_path.c_str());
        std::remove(err_path.c_str());
    }
    pc::MachineConfig config() const {
        pc::MachineConfig m;
        m.headless = true;
        m.virtual_clock = true;
        m.in_fd = ::open("/dev/null", O_RDONLY);
        m.out_fd = out_fd;
        m.err_fd = err_fd;
        return m;
    }
    std::string out() const { return read_text(out_path); }
    std::string err() const { return read_text(err_path); }
    std::string out_path, err_path;
    int out_fd = -1, err_fd = -1;
};

// A context reading the given bytes through the bit reader.
struct StreamHarness {
    explicit StreamHarness(const std::vector<uint8_t>& bytes)
        : machine(console.config()), c(machine), path(temp_path("torvo_in")) {
        write_file(path, bytes);
        c.stream.input_file = int32_t(machine.dos().open(path.c_str(), 0).value);
    }
    ~StreamHarness() { std::remove(path.c_str()); }
    Console console;
    pc::VirtualPc machine;
    torvo::Context c;
    std::string path;
};

}  // namespace torvo_test
