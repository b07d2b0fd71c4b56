/*
 * Bytes become files in one scratch directory, and a program then runs on them with its output
 * dropped or captured. run and run_on_threads differ in the configuration they build; run_with
 * makes a new machine from it, moves the process into the scratch directory for the call and back
 * afterwards. The directory, the null descriptors and the terminal are made at first use and
 * shared by later runs, so a file stays until it is written again. The working directory belongs
 * to the whole process, so runs must not overlap.
 */
#include "fuzz/harness.h"
#include "pc/virtual_pc.h"
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <thread>

namespace fuzz {

namespace {

// Goes one level deep: unlink does not remove a subdirectory, and rmdir then leaves the directory
// in place.
void remove_scratch(const std::string& dir) {
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                unlink((dir + "/" + e->d_name).c_str());
        closedir(d);
    }
    rmdir(dir.c_str());
}

struct Scratch {
    std::string dir;
    Scratch() {
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = base + "/fuzz_XXXXXX";
        // mkdtemp fills in the X's within pattern itself, so pattern holds the real name
        // afterwards.
        if (mkdtemp(pattern.data())) dir = pattern;
        else dir = "/tmp";
    }
    ~Scratch() {
        // The fallback /tmp is shared with other programs and must not be emptied.
        if (dir != "/tmp") remove_scratch(dir);
    }
};

// A pseudo-terminal for the whole process, its output read and dropped by a thread of its
// own so that writes never wait.
int terminal_fd() {
    static const int slave = [] {
        int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
        int fd = open(ptsname(master), O_RDWR | O_NOCTTY);
        // master is captured by value because the detached thread outlives this initializer.
        std::thread([master] {
            char buf[4096];
            while (read(master, buf, sizeof buf) > 0) {
            }
        }).detach();
        return fd;
    }();
    return slave;
}

}  // namespace

const std::string& scratch_dir() {
    static const Scratch scratch;
    return scratch.dir;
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

bool file_holds(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    // The extra byte exposes a longer file: with size 4, a 5-byte file reads as 5 and does not
    // match.
    std::vector<uint8_t> bytes(size + 1);
    size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return got == size && (size == 0 || std::memcmp(bytes.data(), data, size) == 0);
}

namespace {

// The program run in scratch_dir() on a fresh machine of this configuration.
int run_with(const pc::MachineConfig& config, Program program, std::vector<std::string> args) {
    pc::VirtualPc machine(config);
    // Files in the scratch directory go by their bare names, the program running in that
    // directory: written in capitals, as the programs spell them, they are found at once
    // instead of by reading every directory on the way.
    const std::string prefix = scratch_dir() + "/";
    std::vector<char*> argv;
    for (auto& a : args) {
        // The prefix is cut before data() is taken, and argv points into the strings of args,
        // which must stay unchanged until the program returns.
        if (a.rfind(prefix, 0) == 0) a.erase(0, prefix.size());
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    // Opened once, ahead of the first chdir, so it still refers to the starting directory on every
    // later run.
    static const int here = open(".", O_RDONLY | O_DIRECTORY);
    if (chdir(scratch_dir().c_str()) != 0) return -1;
    int code = program(int(args.size()), argv.data(), machine);
    machine.shutdown();
    if (here < 0 || fchdir(here) != 0) return -1;
    return code;
}

pc::MachineConfig headless_config() {
    static const int null_in = open("/dev/null", O_RDONLY);
    pc::MachineConfig config;
    config.headless = true;
    config.virtual_clock = true;
    config.in_fd = null_in;
    return config;
}

}  // namespace

int run(Program program, std::vector<std::string> args, const std::string& keys, bool on_terminal) {
    static const int null_out = open("/dev/null", O_WRONLY);
    pc::MachineConfig config = headless_config();
    config.keys = keys;
    // Without a pseudo-terminal (terminal_fd() is -1) the run falls back to the null device.
    config.out_fd = on_terminal && terminal_fd() >= 0 ? terminal_fd() : null_out;
    config.err_fd = null_out;
    return run_with(config, program, std::move(args));
}

int run_on_threads(Program program, std::vector<std::string> args, int threads, std::string& console) {
    const std::string path = scratch_dir() + "/CONSOLE.TXT";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return -1;
    pc::MachineConfig config = headless_config();
    config.threads = threads;
    // One descriptor for both streams means one file offset, which keeps their text in the order
    // written.
    config.out_fd = config.err_fd = fd;
    const int code = run_with(config, program, std::move(args));
    console.clear();
    char buf[4096];
    ssize_t n;
    // The writes left the shared offset at the end of the text, so reading starts with a rewind.
    if (lseek(fd, 0, SEEK_SET) == 0)
        while ((n = read(fd, buf, sizeof buf)) > 0) console.append(buf, size_t(n));
    close(fd);
    return code;
}

}  // namespace fuzz
