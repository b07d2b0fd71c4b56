#include "fuzz/harness.h"
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <cstdio>

namespace fuzz {

const std::string& scratch_dir() {
    static const std::string dir = [] {
        char name[] = "/tmp/fuzz-XXXXXX";
        const char* made = mkdtemp(name);
        return std::string(made ? made : "/tmp");
    }();
    return dir;
}

std::string put_file(const std::string& name, const uint8_t* data, size_t size) {
    std::string path = scratch_dir() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

int run(Program program, std::vector<std::string> args, const std::string& keys) {
    static const int null_in = open("/dev/null", O_RDONLY);
    static const int null_out = open("/dev/null", O_WRONLY);
    pc::MachineConfig config;
    config.headless = true;
    config.virtual_clock = true;
    config.keys = keys;
    config.in_fd = null_in;
    config.out_fd = null_out;
    config.err_fd = null_out;
    pc::Machine machine(config);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int code = program(int(args.size()), argv.data(), machine);
    machine.shutdown();
    return code;
}

}  // namespace fuzz
