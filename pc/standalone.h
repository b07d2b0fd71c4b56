// The main of a program that runs on a machine of its own (torvo, flicka, remarq).
#pragma once
#include "pc/machine.h"

namespace pc {

using ProgramRun = int (*)(int argc, char** argv, Machine& machine);

// Runs the program on a new machine and returns its exit code. When the host cannot give
// the machine or the program the memory they need, the run ends as the program ends for
// want of memory: `out_of_memory` written to the host descriptor `fd` (the terminal put
// back first), exit code 1.
// `program` names it in the window's title.
int run_standalone(int argc, char** argv, ProgramRun run, const char* program, int fd, const char* out_of_memory);

}  // namespace pc
