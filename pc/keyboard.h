// The keyboard: the BIOS buffer in the data area, fed by the terminal, the window and
// scripted keys; INT 16h.
#pragma once
#include <cstdint>
#include "pc/regs.h"

namespace pc {

class Machine;

class Keyboard {
public:
    explicit Keyboard(Machine& m);
    ~Keyboard();
    void int16(Regs& r);          // 00h read (waits), 01h status
    void push(uint16_t key);      // scan code in the high byte, character in the low byte
    bool waiting();               // head != tail
    uint16_t pop();               // waits for a key
    void service();               // reads the terminal / standard input
    void restore_terminal();
    struct Impl;
private:
    Impl* impl_;
};

}  // namespace pc
