// The DOS support library's state, one instance per program run.
#pragma once
#include <cstdint>
#include "pc/machine.h"

namespace doslib {

struct Library {
    explicit Library(pc::Machine& m) : machine(m) {}
    pc::Machine& machine;
    uint8_t status = 0;   // 0 all well, 1 failure, 2 stop
    uint8_t quit = 0;
};

}  // namespace doslib
