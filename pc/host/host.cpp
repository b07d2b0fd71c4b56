#include "pc/host/host.h"
#include "pc/machine.h"

namespace pc {

struct Host::Impl { Machine& m; };
Host::Host(Machine& m) : impl_(new Impl{m}) {}
Host::~Host() { delete impl_; }
bool Host::has_window() const { return false; }
void Host::service() {}
void Host::open(int, int) {}
void Host::close() {}
bool Host::due() { return false; }
void Host::show(const Frame&) {}
Frame Host::read_back() { return {}; }

}  // namespace pc
