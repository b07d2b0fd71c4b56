// The 80x25 text screen at B800h: a character/attribute model fed by console output
// while standard output is a terminal, mirrored to that terminal.
#pragma once
#include <cstdint>
#include "pc/regs.h"

namespace pc {

class Machine;

class TextScreen {
public:
    explicit TextScreen(Machine& m);
    void int10(Regs& r);              // 02h cursor, 03h get cursor, 06h scroll, 13h write string
    void reset();                     // mode 03h set: cleared, cursor home
    void console_out(uint8_t c);      // DOS console output to a terminal
    uint8_t* memory() { return cells_; }
private:
    Machine& m_;
    uint8_t cells_[0x10000] = {};
    int row_ = 0, col_ = 0;
};

}  // namespace pc
