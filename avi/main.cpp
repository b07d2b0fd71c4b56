#include "avi/flicka.h"

int main(int argc, char** argv) {
    pc::MachineConfig config;
    config.program = "Flicka";  // the window's title
    pc::Machine machine(config);
    int code = flicka::run(argc, argv, machine);
    machine.shutdown();
    return code;
}
