#include "pc/xms.h"
#include "pc/machine.h"

namespace pc {

struct Xms::Impl { Machine& m; };

Xms::Xms(Machine& m) : impl_(new Impl{m}) {}
Xms::~Xms() { delete impl_; }
void Xms::int2f(Regs&) {}
bool Xms::owns_far(FarPtr) const { return false; }
void Xms::far_call(FarPtr, Regs& r) { r.ax = 0; r.bl = 0x80; }

}  // namespace pc
