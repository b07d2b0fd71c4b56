#include "pc/video/video.h"
#include "pc/machine.h"

namespace pc {

struct Video::Impl {
    Machine& m;
    uint8_t mode = 3;
};

Video::Video(Machine& m) : impl_(new Impl{m}) {}
Video::~Video() { delete impl_; }
void Video::int10(Regs& r) {
    if (r.ah == 0x0F) { r.al = impl_->mode; r.ah = 80; r.bh = 0; }
    else if (r.ah == 0x00) impl_->mode = r.al & 0x7F;
}
bool Video::owns_port(uint16_t) const { return false; }
uint8_t Video::in8(uint16_t) { return 0xFF; }
void Video::out8(uint16_t, uint8_t) {}
bool Video::owns_segment(uint16_t seg) const { return seg >= 0xA000 && seg < 0xB000; }
uint8_t* Video::far_ptr(uint16_t, uint16_t) { static uint8_t sink[0x20000]; return sink; }
bool Video::owns_far(FarPtr) const { return false; }
void Video::far_call(FarPtr, Regs& r) { r.ax = 0; }
uint8_t Video::current_mode() const { return impl_->mode; }
bool Video::graphics() const { return impl_->mode != 3; }
void Video::present() {}
void Video::shutdown() {}

}  // namespace pc
