// A Flicka run context on a headless virtual PC with a scratch directory, its console
// output captured, and the player's three buffers in host memory.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include "avi/context.h"
#include "tests/support/avi_writer.h"
#include "pc/virtual_pc.h"
#include "tests/support/scratch_dir.h"

namespace flicka_test {

class Harness {
public:
    explicit Harness(pc::MachineConfig config = {});
    ~Harness();

    flicka::Context& ctx() { return *ctx_; }
    flicka::PlayerState& player() { return ctx_->player; }
    doslib::Library& lib() { return ctx_->lib; }
    pc::VirtualPc& machine() { return *machine_; }

    // A path in the scratch directory, and a file written there.
    std::string path(const std::string& name) const { return dir_ / name; }
    std::string write(const std::string& name, const avi_writer::Bytes& bytes);
    // The path as a command line gives it: with '\' ('/' would start an option).
    std::string dos_path(const std::string& name) const;
    // Puts the command line (words after the program name) in place.
    void command_line(const std::vector<std::string>& words);
    // Opens a file for the sequencer as the main flow does.
    void open(const std::string& name);
    // Everything written to standard output so far.
    std::string output();

    // One whole run of the program on a machine of its own, recording what it shows.
    struct Run {
        int code = -1;
        std::string output;
        std::vector<int> pictures;  // per recorded screen: the palette index at its centre
        std::vector<bool> numbered; // per recorded screen: something drawn in the top-left corner
        bool graphics_at_end = false;
    };
    Run run(const std::vector<std::string>& words, pc::MachineConfig config = {});

private:
    test_support::ScratchDir dir_{"flicka_test"};
    std::FILE* out_ = nullptr;
    std::unique_ptr<pc::VirtualPc> machine_;
    std::unique_ptr<flicka::Context> ctx_;
    std::vector<uint8_t> buffers_;
};

// The pictures a run showed, without the black screens before the first and repeats.
std::vector<int> shown(const Harness::Run& r);

// Standard frames: `count` uncompressed w x h frames, frame k filled with k + 1.
avi_writer::AviSpec dib_spec(int width, int height, int count);
// The same with palette entry i = (16 i, 0, 0) for i < 16, so that a recorded screen
// tells which frame it shows (entry 0 is black, the background).
avi_writer::AviSpec red_spec(int width, int height, int count);

}  // namespace flicka_test
