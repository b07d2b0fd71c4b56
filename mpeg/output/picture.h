// The header values of the stream that the output reads.
#pragma once
#include <cstdint>
#include "mpeg/context.h"

namespace torvo {

int picture_width(const Context& c);    // horizontal_size
int picture_height(const Context& c);   // vertical_size
int picture_type(const Context& c);     // pict_type: 1 I, 2 P, 3 B, 4 D
// Microseconds between pictures at the sequence's picture_rate; 0 when unknown.
uint64_t picture_period_us(const Context& c);

}  // namespace torvo
