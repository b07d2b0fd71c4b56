/*
 * Hands remarq::run to the standalone runner, whose result becomes the exit code.
 */
#include "pc/standalone.h"
#include "remark/remarq.h"

int main(int argc, char** argv) { return pc::run_standalone(argc, argv, remarq::run, "REMARQ", 1, "\r\nOut of memory.\r\n"); }
