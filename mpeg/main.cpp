#include "mpeg/torvo.h"

int main(int argc, char** argv) {
    pc::MachineConfig config;
    config.program = "TORVO";  // the window's title
    pc::Machine machine(config);
    int code = torvo::run(argc, argv, machine);
    machine.shutdown();
    return code;
}
