// Built without SDL2: there is never a sound device.
#include "pc/host/sound_device.h"

namespace pc {

struct SoundDevice::Impl {};

std::unique_ptr<SoundDevice> SoundDevice::open(uint32_t, int, std::string& why) {
    why = "built without SDL2";
    return nullptr;
}
SoundDevice::~SoundDevice() = default;
void SoundDevice::push(const int16_t*, size_t) {}
size_t SoundDevice::queued() const { return 0; }
void SoundDevice::clear() {}

}  // namespace pc
