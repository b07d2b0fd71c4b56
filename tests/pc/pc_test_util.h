// Helpers for the machine's tests: a scratch directory and captured output.
#pragma once
#include "tests/support/captured_output.h"

namespace pc_test {

using ScratchDir = test_support::ScratchDir;

// Standard output and error of a machine captured in files; standard input empty.
struct Captured : test_support::CapturedOutput {
    Captured() : CapturedOutput("pc_test") {}
    pc::MachineConfig config(bool virtual_clock = true) const {
        pc::MachineConfig c = CapturedOutput::config();
        c.virtual_clock = virtual_clock;
        return c;
    }
};

}  // namespace pc_test
