// Keyboard and mouse polling; never waits.
#include "doslib/library.h"

namespace doslib {

namespace {
constexpr uint16_t kBiosData = 0x0040;
constexpr uint16_t kKeyboardHead = 0x001A, kKeyboardTail = 0x001C;
}  // namespace

void reset_mouse(Library& lib) {
    pc::Regs r;
    r.ax = 0;
    lib.machine.int33(r);
    // Without a driver have_mouse stays as it was, and while it is 0 poll_input makes no mouse
    // calls.
    if (r.ax == 0xFFFF) lib.have_mouse = 1;
}

void poll_input(Library& lib) {
    pc::Machine& m = lib.machine;
    lib.right_click = 0;
    lib.left_click = 0;
    // Equal head and tail mean an empty BIOS key buffer.
    if (m.peek16(kBiosData, kKeyboardHead) != m.peek16(kBiosData, kKeyboardTail)) {
        m.dos().console_status();  // where DOS notices a pending Ctrl-C
        // The status call may have run break_handler; the key is then left unread.
        if (lib.status == kAllWell) {
            pc::Regs r;
            r.ah = 0x01;
            m.int16(r);
            // Reading from DOS would wait if the status call had used up the key, so its presence
            // is checked again.
            if (!r.zero) {
                lib.last_key = m.dos().input_no_echo();
                if (lib.last_key == pc::kCharEsc) lib.status = kStop;
            }
        }
    }
    if (lib.have_mouse) {
        pc::Regs r;
        r.ax = 5;
        r.bx = 0;
        m.int33(r);
        if (r.bx != 0) {
            lib.status = kStop;
            lib.left_click = 1;
        } else {
            r = {};
            r.ax = 5;
            r.bx = 1;
            m.int33(r);
            if (r.bx != 0) lib.right_click = 1;
        }
    }
    // Also catches a kStop raised elsewhere, such as by a short write_file.
    if (lib.status == kStop) lib.quit = 1;
}

}  // namespace doslib
