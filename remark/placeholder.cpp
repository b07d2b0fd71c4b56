/*
 * A run that only prints a notice and returns 1, touching no files.
 */
#include "remark/remarq.h"

namespace remarq {
int run(int, char**, pc::Machine& machine) {
    machine.dos().print_string("REMARQ is not built yet.\r\n$");
    return 1;
}
}  // namespace remarq
