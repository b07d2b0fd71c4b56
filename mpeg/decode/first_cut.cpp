// First-cut picture entry until the slice loop lands: passes over the picture's slices.
#include "mpeg/decode/decode.h"
#include "mpeg/stream/bitreader.h"

namespace torvo {

void start_picture(Context& c) {
    for (;;) {
        next_start_code(c);
        uint32_t code = showbits(c, 32);
        if (code < 0x101 || code > 0x1AF) return;
        flushbits(c, 32);
    }
}

}  // namespace torvo
