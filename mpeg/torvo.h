// TORVO's entry point: runs the program once on the given machine and returns its exit code.
#pragma once
#include "pc/machine.h"

namespace torvo {
int run(int argc, char** argv, pc::Machine& machine);
}
