/*
 * Formats printf-style text into a string, then writes it to a DOS handle or throws it as a
 * FatalError for the caller further up to report.
 */
#include "mpeg/player/console.h"
#include <cstdarg>
#include <cstdio>

namespace torvo {

static std::string vformat(const char* format, va_list args) {
    // Measuring the length uses up an argument list, so that pass runs on a copy and args stays
    // fresh for the second.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string s(n > 0 ? size_t(n) : 0, '\0');
    // The extra byte is the terminator, which lands on the string's own.
    if (n > 0) std::vsnprintf(s.data(), s.size() + 1, format, args);
    return s;
}

static void write_handle(Context& c, uint16_t handle, const std::string& s) {
    // Skipped when empty, since DOS truncates a file at a write of no bytes.
    if (!s.empty()) c.machine.dos().write(handle, s.data(), uint32_t(s.size()));
}

void out_printf(Context& c, const char* format, ...) {
    va_list args;
    va_start(args, format);
    write_handle(c, 1, vformat(format, args));
    va_end(args);
}

void err_printf(Context& c, const char* format, ...) {
    va_list args;
    va_start(args, format);
    write_handle(c, 2, vformat(format, args));
    va_end(args);
}

void fatal_error(Context&, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = vformat(format, args);
    va_end(args);
    throw FatalError{message};
}

}  // namespace torvo
