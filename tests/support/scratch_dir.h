// Test support: a fresh directory under /tmp for one test, removed with all it holds when
// the test ends; and the same as the working directory while it lives.
#pragma once
#include <stdlib.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace test_support {

class ScratchDir {
public:
    explicit ScratchDir(const std::string& prefix = "test") {
        std::string pattern = "/tmp/" + prefix + "_XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no scratch directory " + pattern);
        path = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string path;
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path + "/" + name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const { return read_file(path + "/" + name); }
    bool exists(const std::string& name) const { return access((path + "/" + name).c_str(), F_OK) == 0; }
    static std::string read_file(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// A scratch directory that is the working directory until it goes: names stay short.
class InScratchDir : public ScratchDir {
public:
    explicit InScratchDir(const std::string& prefix = "test")
        : ScratchDir(prefix), before_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~InScratchDir() {
        std::error_code ignored;
        std::filesystem::current_path(before_, ignored);
    }

private:
    std::filesystem::path before_;
};

}  // namespace test_support
