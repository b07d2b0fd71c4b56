// The keyboard: the BIOS buffer in the data area (head 0040:001Ah, tail 001Ch, 16
// words at 001Eh-003Dh), fed by the terminal or standard input, the window and
// scripted keys; INT 16h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include "pc/keys.h"
#include "pc/regs.h"

namespace pc {

class VirtualPc;

class Keyboard {
public:
    explicit Keyboard(VirtualPc& m);
    ~Keyboard();
    void int16(Regs& r);          // 00h read (waits), 01h status (ZF set: no key)
    void push(uint16_t key);      // scan code in the high byte, character in the low byte
    bool waiting();               // head != tail
    uint16_t peek();              // the key at the head, 0 when none
    // Takes the key at the head, waiting for one. When no key can come any more
    // (standard input at its end, no scripted keys left, no window) it returns Esc,
    // the key with which every one of the programs stops, rather than wait forever.
    uint16_t pop();
    void service();               // reads the terminal / standard input into the buffer
    void restore_terminal();
    // The program opened standard input as a file: its bytes are the program's from now on.
    void release_input();
    // True once standard input can bring no more keys (not a terminal, at its end).
    bool input_ended() const { return ended_ && pending_.empty(); }
    static constexpr uint16_t kEsc = kKeyEsc;
private:
    VirtualPc& m_;
    int fd_;
    bool tty_ = false;
    bool started_ = false;
    bool ended_ = false;
    bool background_ = false;  // standard input is a terminal this process does not own now
    std::deque<uint16_t> pending_;  // host keys waiting for room in the BIOS buffer
    void start();
    void read_host();
    void translate(const uint8_t* bytes, size_t n);
    void drain_pending();
};

}  // namespace pc
