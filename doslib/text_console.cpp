// Text console: BIOS scroll and cursor, counted texts printed through DOS function 09h
// so that output follows redirection. As with 09h, a '$' ends what is printed.
#include <string>
#include "doslib/library.h"

namespace doslib {

void scroll_window(Library& lib) {
    pc::Regs r;
    r.ah = 0x06;
    r.al = lib.scroll_lines;
    r.bh = 0x07;  // light grey on black
    r.ch = lib.scroll_top;
    r.cl = 0;
    r.dh = lib.scroll_bottom;
    r.dl = 79;
    lib.machine.int10(r);
}

void set_cursor(Library& lib, uint8_t row, uint8_t column) {
    pc::Regs r;
    r.ah = 0x02;
    r.bh = 0;
    r.dh = row;
    r.dl = column;
    lib.machine.int10(r);
}

// The trimmed text and its ending go out in one 09h call, so a '$' inside the text
// also swallows the line end. The text is copied rather than terminated in place, so
// a field that fills its buffer is never written past.
static void print_counted(Library& lib, const void* text, const char* ending) {
    if (lib.text_length <= 0) return;
    trim_right(lib, text);
    std::string out(static_cast<const char*>(text), size_t(lib.text_length));
    out += ending;
    lib.machine.dos().print_string(out.c_str(), out.size());
}

void print_line(Library& lib, const void* text) { print_counted(lib, text, "\r\n$"); }
void print_text(Library& lib, const void* text) { print_counted(lib, text, "$"); }
void new_line(Library& lib) { lib.machine.dos().print_string("\r\n$"); }

}  // namespace doslib
