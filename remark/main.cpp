#include "remark/remarq.h"

int main(int argc, char** argv) {
    pc::MachineConfig config;
    config.program = "REMARQ";  // the window's title
    pc::Machine machine(config);
    int code = remarq::run(argc, argv, machine);
    machine.shutdown();
    return code;
}
