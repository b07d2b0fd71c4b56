// Header values of the stream that the output reads.
#include "mpeg/output/picture.h"

namespace torvo {

namespace {
// picture_rate codes 1-8: 23.976, 24, 25, 29.97, 30, 50, 59.94, 60 pictures a second.
constexpr uint64_t kPeriodUs[9] = {0, 41708, 41667, 40000, 33367, 33333, 20000, 16683, 16667};
}  // namespace

int picture_width(const Context& c) { return c.stream.stream_params.horizontal_size; }
int picture_height(const Context& c) { return c.stream.stream_params.vertical_size; }
int picture_type(const Context& c) { return c.stream.stream_params.pict_type; }
uint64_t picture_period_us(const Context& c) {
    int code = c.stream.stream_params.picture_rate;
    return code >= 1 && code <= 8 ? kPeriodUs[code] : 0;
}

}  // namespace torvo
