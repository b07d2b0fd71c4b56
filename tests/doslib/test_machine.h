// A virtual PC for library and program tests: headless, virtual clock, standard input
// empty, standard output and error captured in files of a scratch directory.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include "pc/virtual_pc.h"

namespace doslib_test {

struct ScratchDir {
    std::string path;
    ScratchDir() {
        char tmpl[] = "/tmp/doslib_test_XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~ScratchDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path + "/" + name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const { return read_file(path + "/" + name); }
    static std::string read_file(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists(const std::string& name) const { return access((path + "/" + name).c_str(), F_OK) == 0; }
};

struct TestMachine {
    ScratchDir dir;
    int in = -1, out = -1, err = -1;
    std::unique_ptr<pc::VirtualPc> machine;

    explicit TestMachine(pc::MachineConfig config = {}) {
        in = ::open("/dev/null", O_RDONLY);
        out = ::open((dir / ".stdout").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        err = ::open((dir / ".stderr").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        config.headless = true;
        config.virtual_clock = true;
        config.in_fd = in;
        config.out_fd = out;
        config.err_fd = err;
        machine = std::make_unique<pc::VirtualPc>(config);
    }
    ~TestMachine() {
        machine->shutdown();
        machine.reset();
        ::close(in);
        ::close(out);
        ::close(err);
    }
    pc::VirtualPc& m() { return *machine; }
    std::string output() const { return dir.read(".stdout"); }
    // Output since the previous call.
    std::string take_output() {
        std::string all = output();
        std::string fresh = all.substr(taken_);
        taken_ = all.size();
        return fresh;
    }
private:
    size_t taken_ = 0;
};

// Runs body in a child process whose files can grow to `bytes` only, as on a full disk
// (writes past it come up short). Returns body's result, or -1 if the child did not exit.
inline int with_file_size_limit(rlim_t bytes, const std::function<int()>& body) {
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(body());
    }
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

}  // namespace doslib_test
