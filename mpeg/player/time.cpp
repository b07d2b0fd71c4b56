/*
 * Converts the DOS clock to hundredths, carrying day changes in Settings between calls.
 */
#include "mpeg/player/time.h"

namespace torvo {

int32_t time_hundredths(Context& c) {
    pc::TimeOfDay t = c.machine.dos().time_of_day();
    int32_t now = (int32_t(t.hours) * 60 + t.minutes) * 6000 + int32_t(t.seconds) * 100 + t.hundredths;
    Settings& s = c.settings;
    // A smaller reading means midnight passed: after 23:59:59.99 (8639999), 00:00:00.00 gives 0 +
    // 8640000.
    if (s.last_time >= 0 && now + s.day_offset < s.last_time) s.day_offset += 8640000;
    s.last_time = now + s.day_offset;
    return s.last_time;
}

}  // namespace torvo
