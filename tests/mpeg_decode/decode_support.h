// Shared pieces of the picture decoder's tests.
#pragma once
#include "pc/config.h"

namespace decode_test {

inline pc::MachineConfig headless() {
    pc::MachineConfig m;
    m.headless = true;
    return m;
}

}  // namespace decode_test
