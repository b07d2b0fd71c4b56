// Time of day in hundredths of a second, never running backwards across midnight.
#pragma once
#include <cstdint>
#include "mpeg/context.h"

namespace torvo {

int32_t time_hundredths(Context& c);

}  // namespace torvo
