#include "avi/player/display.h"

namespace flicka {

namespace {
constexpr uint16_t kInputStatus = 0x3DA;
constexpr uint8_t kVerticalRetrace = 0x08;
// An adapter whose status bit never changes must not hang the player.
constexpr uint32_t kMaxReads = 1u << 22;
}  // namespace

void wait_retrace(pc::Machine& machine) {
    uint32_t reads = 0;
    while ((machine.in8(kInputStatus) & kVerticalRetrace) && ++reads < kMaxReads) {
    }
    reads = 0;
    while (!(machine.in8(kInputStatus) & kVerticalRetrace) && ++reads < kMaxReads) {
    }
}

}  // namespace flicka
