#include "pc/machine.h"
#include <vector>
#include "pc/clock.h"
#include "pc/host/host.h"
#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/mouse.h"
#include "pc/timer.h"
#include "pc/video/text_screen.h"
#include "pc/video/video.h"
#include "pc/xms.h"

namespace pc {

namespace {
constexpr uint16_t kRoutineSegment = 0xF000;  // far addresses of the programs' own routines
}

Machine::Machine(const MachineConfig& config)
    : config_(config),
      clock_(new Clock(config.virtual_clock)),
      memory_(new Memory()),
      keyboard_(new Keyboard(*this)),
      text_(new TextScreen(*this)),
      timer_(new Timer(*this)),
      video_(new Video(*this)),
      mouse_(new Mouse(*this)),
      xms_(new Xms(*this)),
      host_(new Host(*this)),
      dos_(new Dos(*this)) {}

Machine::~Machine() { shutdown(); }

void Machine::int10(Regs& r) {
    service();
    bool text_call = r.ah == 0x02 || r.ah == 0x03 || r.ah == 0x06 || (r.ah == 0x13 && !video_->graphics());
    if (text_call) {
        text_->int10(r);
        return;
    }
    video_->int10(r);
    if (r.ah == 0x00 && (r.al & 0x7F) == 0x03) text_->reset();
}

void Machine::int16(Regs& r) { service(); keyboard_->int16(r); }
void Machine::int2f(Regs& r) { xms_->int2f(r); }
void Machine::int33(Regs& r) { service(); mouse_->int33(r); }

void Machine::far_call(FarPtr target, Regs& r) {
    if (xms_->owns_far(target)) xms_->far_call(target, r);
    else if (video_->owns_far(target)) video_->far_call(target, r);
}

uint8_t Machine::in8(uint16_t port) {
    if (port == 0x40 || port == 0x43) return timer_->in8(port);
    if (video_->owns_port(port)) return video_->in8(port);
    return 0xFF;
}

void Machine::out8(uint16_t port, uint8_t value) {
    if (port == 0x40 || port == 0x43) timer_->out8(port, value);
    else if (video_->owns_port(port)) video_->out8(port, value);
}

void Machine::out16(uint16_t port, uint16_t value) {
    out8(port, uint8_t(value));
    out8(uint16_t(port + 1), uint8_t(value >> 8));
}

uint8_t* Machine::far_ptr(uint16_t seg, uint16_t off) {
    if (video_->owns_segment(seg)) return video_->far_ptr(seg, off);
    if (seg >= 0xB800 && seg < 0xC000) return text_->memory() + ((uint32_t(seg - 0xB800) << 4) + off) % 0x8000;
    return memory_->at(seg, off);
}

uint8_t Machine::peek8(uint16_t seg, uint16_t off) { service(); return *far_ptr(seg, off); }
uint16_t Machine::peek16(uint16_t seg, uint16_t off) {
    service();
    const uint8_t* p = far_ptr(seg, off);
    return uint16_t(p[0] | (p[1] << 8));
}
void Machine::poke8(uint16_t seg, uint16_t off, uint8_t v) { *far_ptr(seg, off) = v; }
void Machine::poke16(uint16_t seg, uint16_t off, uint16_t v) {
    uint8_t* p = far_ptr(seg, off);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

FarPtr Machine::install_routine(std::function<void()> routine) {
    routines_.push_back(std::move(routine));
    return {kRoutineSegment, uint16_t(routines_.size() * 16)};
}

void Machine::call_routine(FarPtr address) {
    if (address.seg != kRoutineSegment || address.off == 0) return;
    size_t i = address.off / 16 - 1;
    if (i < routines_.size()) routines_[i]();
}

void Machine::service() {
    host_->service();
    keyboard_->service();
    video_->present();
    uint16_t t = timer_->ticks();
    uint8_t* bda = memory_->at(0x40, 0x6C);
    bda[0] = uint8_t(t);
    bda[1] = uint8_t(t >> 8);
}

void Machine::shutdown() {
    video_->shutdown();
    keyboard_->restore_terminal();
}

}  // namespace pc
