// A TORVO context on a fresh machine whose raw output goes to a temporary file.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include "mpeg/context.h"
#include "mpeg/output/methods.h"
#include "mpeg/output/raw_writer.h"
#include "pc/virtual_pc.h"
#include "tests/support/captured_output.h"

namespace torvo_test {

struct OutputHarness {
    OutputHarness() : machine(config()), c(machine) {
        char name[] = "/tmp/torvo_out_XXXXXX";
        int fd = mkstemp(name);
        ::close(fd);
        path = name;
        c.settings.output_name = path;
        c.settings.screen_only = 0;
        c.settings.adapter = torvo::Adapter::none;
        c.output.raw_file = int32_t(machine.dos().create(path.c_str()).value);
    }
    ~OutputHarness() { std::remove(path.c_str()); }
    static pc::MachineConfig config() { return test_support::headless(); }
    // Everything written so far (out_buf flushed first).
    std::vector<uint8_t> bytes() {
        torvo::flush_out_buf(c);
        std::ifstream f(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    pc::VirtualPc machine;
    torvo::Context c;
    std::string path;
};

// A flat picture of one macroblock row: every sample of each plane the same value.
struct FlatRows {
    FlatRows(int width, int luma, int cb, int cr)
        : y(size_t(width) * 16, uint8_t(luma)), u(size_t(width) * 4, uint8_t(cb)), v(size_t(width) * 4, uint8_t(cr)) {
        src.y = y.data();
        src.cb = u.data();
        src.cr = v.data();
        src.y_stride = width;
        src.c_stride = width / 2;
        src.width = width;
    }
    std::vector<uint8_t> y, u, v;
    torvo::RowSource src;
};

}  // namespace torvo_test
