// Runs TORVO in-process on a fresh headless machine and captures what it printed.
#pragma once
#include <algorithm>
#include <string>
#include <vector>
#include "mpeg/torvo.h"
#include "tests/mpeg_stream/stream_harness.h"
#include "pc/virtual_pc.h"

namespace torvo_test {

struct RunResult {
    int code = -1;
    std::string out, err;
    int video_mode = -1;  // the BIOS video mode when the run had ended
};

inline RunResult run_torvo(const std::vector<std::string>& args, const std::string& keys = "",
                           void (*machine_setup)(pc::MachineConfig&) = nullptr) {
    Console console;
    pc::MachineConfig config = console.config();
    config.keys = keys;
    if (machine_setup) machine_setup(config);
    RunResult r;
    {
        pc::VirtualPc machine(config);
        std::vector<std::string> words = {"torvo"};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        r.code = torvo::run(int(words.size()), argv.data(), machine);
        pc::Regs regs;
        regs.ax = 0x0F00;
        machine.int10(regs);
        r.video_mode = regs.al & 0x7F;
        machine.shutdown();
    }
    r.out = console.out();
    r.err = console.err();
    return r;
}

// A temporary file holding the given bytes, removed with the object.
struct TempFile {
    explicit TempFile(const std::vector<uint8_t>& bytes = {}, const char* stem = "torvo_file")
        : path(temp_path(stem)) {
        write_file(path, bytes);
    }
    ~TempFile() { std::remove(path.c_str()); }
    std::vector<uint8_t> bytes() const {
        std::string s = read_text(path);
        return {s.begin(), s.end()};
    }
    std::string path;
};

// The lines of text that begin with prefix, each with its line feed.
inline std::string lines_starting(const std::string& text, const std::string& prefix) {
    std::string kept;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        if (text.compare(at, prefix.size(), prefix) == 0) kept += text.substr(at, end - at);
        at = end;
    }
    return kept;
}

inline int count_lines_starting(const std::string& text, const std::string& prefix) {
    std::string kept = lines_starting(text, prefix);
    return int(std::count(kept.begin(), kept.end(), '\n'));
}

}  // namespace torvo_test
