#include "pc/keyboard.h"
#include <poll.h>
#include <unistd.h>
#include "pc/clock.h"
#include "pc/virtual_pc.h"
#include "pc/memory.h"
#include "pc/script.h"
#include "pc/terminal.h"

namespace pc {

namespace {
constexpr uint16_t kBda = 0x40;
constexpr uint16_t kHead = 0x1A, kTail = 0x1C, kStart = 0x1E, kEnd = 0x3E;
constexpr uint16_t kBufferStart = 0x80, kBufferEnd = 0x82;

uint16_t word(Memory& mem, uint16_t off) {
    const uint8_t* p = mem.at(kBda, off);
    return uint16_t(p[0] | p[1] << 8);
}
void set_word(Memory& mem, uint16_t off, uint16_t v) {
    uint8_t* p = mem.at(kBda, off);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
uint16_t advance(uint16_t p) { return p + 2 >= kEnd ? kStart : uint16_t(p + 2); }
}  // namespace

Keyboard::Keyboard(VirtualPc& m) : m_(m), fd_(m.config().in_fd) {
    Memory& mem = m_.memory();
    set_word(mem, kHead, kStart);
    set_word(mem, kTail, kStart);
    set_word(mem, kBufferStart, kStart);
    set_word(mem, kBufferEnd, kEnd);
}

Keyboard::~Keyboard() { restore_terminal(); }

void Keyboard::push(uint16_t key) {
    Memory& mem = m_.memory();
    uint16_t head = word(mem, kHead), tail = word(mem, kTail);
    if (head < kStart || head >= kEnd || tail < kStart || tail >= kEnd || (head & 1) || (tail & 1)) {
        head = tail = kStart;  // the program wrote nonsense into the pointers: start over
        set_word(mem, kHead, head);
    }
    uint16_t next = advance(tail);
    if (next == head) return;  // full: the BIOS drops the key (and beeps)
    set_word(mem, tail, key);
    set_word(mem, kTail, next);
}

bool Keyboard::waiting() {
    Memory& mem = m_.memory();
    return word(mem, kHead) != word(mem, kTail);
}

uint16_t Keyboard::peek() {
    if (!waiting()) return 0;
    uint16_t head = word(m_.memory(), kHead);
    if (head < kStart || head >= kEnd) return 0;
    return word(m_.memory(), head);
}

uint16_t Keyboard::pop() {
    while (!waiting()) {
        if (m_.input_exhausted() || !m_.running()) return kKeyEsc;
        m_.idle();
        m_.service();
    }
    Memory& mem = m_.memory();
    uint16_t head = word(mem, kHead);
    if (head < kStart || head >= kEnd || (head & 1)) head = kStart;
    uint16_t key = word(mem, head);
    set_word(mem, kHead, advance(head));
    drain_pending();
    m_.activity();  // a key taken ends a run of polls
    return key;
}

void Keyboard::int16(Regs& r) {
    switch (r.ah) {
    case 0x00: case 0x10:
        r.ax = pop();
        break;
    case 0x01: case 0x11:
        r.zero = !waiting();
        if (!r.zero) r.ax = peek();
        break;
    case 0x02:
        r.al = 0;  // no shift keys held
        break;
    }
}

void Keyboard::start() {
    started_ = true;
    if (fd_ < 0) {
        ended_ = true;
        return;
    }
    // A background job may neither change nor read the terminal (the host would stop
    // it); its keys come from scripts alone.
    if (!isatty(fd_) && !m_.config().stdin_keys) {
        ended_ = true;  // a pipe or file is the program's data, not keys
        return;
    }
    pid_t foreground = isatty(fd_) ? tcgetpgrp(fd_) : -1;  // -1: not our controlling terminal
    if (foreground > 0 && foreground != getpgrp()) {
        background_ = true;
        return;
    }
    tty_ = terminal::enter_raw(fd_);
}

void Keyboard::service() {
    if (!started_) start();
    if (!ended_ && !background_) read_host();
    drain_pending();
}

void Keyboard::read_host() {
    for (int rounds = 0; rounds < 4; ++rounds) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) {
            if (!tty_ && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) ended_ = true;
            return;
        }
        uint8_t bytes[64];
        ssize_t n = ::read(fd_, bytes, sizeof bytes);
        if (n <= 0) {
            if (!tty_) ended_ = true;  // end of piped keys; a terminal never ends
            return;
        }
        translate(bytes, size_t(n));
        if (pending_.size() > 64) return;  // enough type-ahead for now
    }
}

void Keyboard::translate(const uint8_t* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // A terminal sends the cursor keys as ESC [ A .. D (or ESC O A .. D).
        if (tty_ && b[i] == kCharEsc && i + 2 < n && (b[i + 1] == '[' || b[i + 1] == 'O')) {
            static constexpr uint16_t kArrows[4] = {kKeyUp, kKeyDown, kKeyRight, kKeyLeft};
            uint8_t c = b[i + 2];
            if (c >= 'A' && c <= 'D') {
                pending_.push_back(kArrows[c - 'A']);
                i += 2;
                continue;
            }
        }
        pending_.push_back(key_for_byte(b[i]));
    }
}

void Keyboard::drain_pending() {
    while (!pending_.empty()) {
        Memory& mem = m_.memory();
        if (advance(word(mem, kTail)) == word(mem, kHead)) return;
        push(pending_.front());
        pending_.pop_front();
    }
}

void Keyboard::release_input() {
    if (!tty_) ended_ = started_ = true;
}

void Keyboard::restore_terminal() {
    if (tty_) terminal::restore();
    tty_ = false;
    started_ = false;  // raw again if the machine is used after this
}

}  // namespace pc
