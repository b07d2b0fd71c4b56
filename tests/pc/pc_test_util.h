// Helpers for the machine's tests: a scratch directory and captured output.
#pragma once
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include "pc/config.h"

namespace pc_test {

// A fresh directory removed at the end of the test.
struct ScratchDir {
    std::string path;
    ScratchDir() {
        char tmpl[] = "/tmp/pc_test_XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~ScratchDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path + "/" + name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists(const std::string& name) const { return access((path + "/" + name).c_str(), F_OK) == 0; }
};

// Standard output and error of a machine captured in files; standard input empty.
struct Captured {
    ScratchDir dir;
    int out = -1, err = -1, in = -1;
    Captured() {
        out = ::open((dir / "out").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        err = ::open((dir / "err").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        in = ::open("/dev/null", O_RDONLY);
    }
    ~Captured() { ::close(out); ::close(err); ::close(in); }
    pc::MachineConfig config(bool virtual_clock = true) const {
        pc::MachineConfig c;
        c.headless = true;
        c.virtual_clock = virtual_clock;
        c.in_fd = in;
        c.out_fd = out;
        c.err_fd = err;
        return c;
    }
    std::string out_text() const { return dir.read("out"); }
    std::string err_text() const { return dir.read("err"); }
};

}  // namespace pc_test
