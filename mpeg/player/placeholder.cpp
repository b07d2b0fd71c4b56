/*
 * Prints one notice through DOS and returns 1, decoding nothing.
 */
#include "mpeg/torvo.h"

namespace torvo {
int run(int, char**, pc::Machine& machine) {
    machine.dos().print_string("TORVO is not built yet.\r\n$");
    return 1;
}
}  // namespace torvo
