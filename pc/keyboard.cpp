#include "pc/keyboard.h"
#include "pc/machine.h"

namespace pc {

struct Keyboard::Impl { Machine& m; uint16_t buf[16]; int head = 0, tail = 0; };

Keyboard::Keyboard(Machine& m) : impl_(new Impl{m, {}}) {}
Keyboard::~Keyboard() { delete impl_; }
void Keyboard::push(uint16_t key) {
    int next = (impl_->tail + 1) % 16;
    if (next == impl_->head) return;
    impl_->buf[impl_->tail] = key;
    impl_->tail = next;
}
bool Keyboard::waiting() { return impl_->head != impl_->tail; }
uint16_t Keyboard::pop() {
    if (!waiting()) return 0;
    uint16_t k = impl_->buf[impl_->head];
    impl_->head = (impl_->head + 1) % 16;
    return k;
}
void Keyboard::int16(Regs& r) {
    if (r.ah == 0x01) { r.zero = !waiting(); if (!r.zero) r.ax = impl_->buf[impl_->head]; }
    else if (r.ah == 0x00) r.ax = pop();
}
void Keyboard::service() {}
void Keyboard::restore_terminal() {}

}  // namespace pc
