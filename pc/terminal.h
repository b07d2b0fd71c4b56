// The host terminal behind standard input while a program runs: non-canonical, no
// echo, Ctrl-C delivered as a key. The saved mode is restored however the process
// leaves: normally, through an exception, a fatal signal or exit().
//
// Terminal modes and signal dispositions belong to the whole process, so this is
// the one place in pc/ with process-wide state; it is touched only through here.
#pragma once

namespace pc {

namespace terminal {

// Puts `fd` (a terminal) into raw mode, saving its mode; false when it is not a terminal.
bool enter_raw(int fd);
// Puts back the saved mode, if raw mode is on. Safe to call any number of times.
void restore();
bool raw_active();

// SIGINT: counted by a handler while a machine runs; a second SIGINT before the
// first was taken, or within a second of it while the program still runs, ends the
// process the host's way (terminal restored first). While the terminal is raw, a stop
// (SIGTSTP) puts its mode back first and a continue (SIGCONT) makes it raw again.
void install_sigint();
void remove_sigint();
bool take_sigint();

}  // namespace terminal

}  // namespace pc
