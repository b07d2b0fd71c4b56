/*
 * Prints a notice, ended by DOS's '$', and returns 1.
 */
#include "avi/flicka.h"

namespace flicka {
int run(int, char**, pc::Machine& machine) {
    machine.dos().print_string("Flicka is not built yet.\r\n$");
    return 1;
}
}  // namespace flicka
