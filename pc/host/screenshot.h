// The screenshot key: the screen as shown, to a new numbered PNG in the current directory.
#pragma once
#include <string>

namespace pc {

class VirtualPc;

// Writes PROGRAM_NNNN.png (pcrun_NNNN.png without a program name), the first number not
// taken, and says so (or that it could not) on the machine's standard error.
void write_screenshot(VirtualPc& m, const std::string& program);

}  // namespace pc
