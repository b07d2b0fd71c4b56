// TORVO's text output: standard output and standard error through the machine's DOS.
#pragma once
#include <string>
#include "mpeg/context.h"

namespace torvo {

// printf-style text to standard output (handle 1) / standard error (handle 2).
void out_printf(Context& c, const char* format, ...) __attribute__((format(printf, 2, 3)));
void err_printf(Context& c, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The one way a fatal condition ends TORVO: thrown by fatal_error, caught by run().
struct FatalError {
    std::string message;
    // The stream ran out where more was needed ("EOF\n"): the pictures decoded so far
    // still go to the raw file.
    bool end_of_stream = false;
};

// Text mode back when a graphics mode is on, the message to standard error, exit code 1.
[[noreturn]] void fatal_error(Context& c, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace torvo
