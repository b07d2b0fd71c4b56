// Time of day in hundredths of a second, never running backwards across midnight.
#pragma once
#include <cstdint>
#include "mpeg/context.h"

namespace torvo {

int32_t time_hundredths(Context& c);

// Hundredths of a second as whole seconds, rounded to nearest (149 is 1, 150 is 2).
inline int32_t rounded_seconds(int32_t hundredths) { return (hundredths + 50) / 100; }

}  // namespace torvo
