// A virtual PC for library and program tests: headless, virtual clock, standard input
// empty, standard output and error captured in files of a scratch directory.
#pragma once
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>
#include <memory>
#include <string>
#include "pc/virtual_pc.h"
#include "tests/support/captured_output.h"

namespace doslib_test {

using ScratchDir = test_support::ScratchDir;

struct TestMachine {
    test_support::CapturedOutput captured{"doslib_test"};
    ScratchDir& dir = captured.dir;
    std::unique_ptr<pc::VirtualPc> machine;

    explicit TestMachine(pc::MachineConfig config = {})
        : machine(std::make_unique<pc::VirtualPc>(captured.config(config))) {}
    ~TestMachine() {
        machine->shutdown();
        machine.reset();
    }
    pc::VirtualPc& m() { return *machine; }
    std::string output() const { return captured.out_text(); }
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
