// Ctrl-C (INT 23h) and Ctrl-Break (INT 1Bh): the handler only raises flags that the
// program's main flow tests, so the program winds down through its normal end.
#include "doslib/library.h"

namespace doslib {

void break_handler(Library& lib) {
    lib.status = kStop;
    lib.quit = 1;
    lib.break_seen = 1;
}

void install_break_handler(Library& lib) {
    pc::Dos& dos = lib.machine.dos();
    lib.saved_break_vector = dos.get_vector(0x1B);
    lib.saved_ctrl_c_vector = dos.get_vector(0x23);
    if (lib.break_routine == pc::FarPtr{}) {
        Library* self = &lib;
        lib.break_routine = lib.machine.install_routine([self] { break_handler(*self); });
    }
    dos.set_vector(0x23, lib.break_routine);
    dos.set_vector(0x1B, lib.break_routine);
}

void restore_break_handler(Library& lib) {
    pc::Dos& dos = lib.machine.dos();
    dos.set_vector(0x1B, lib.saved_break_vector);
    // DOS would take INT 23h back from the program prefix at exit; the machine outlives
    // this run (and this Library), so hand it back here.
    dos.set_vector(0x23, lib.saved_ctrl_c_vector);
}

}  // namespace doslib
