#include "mpeg/torvo.h"

int main(int argc, char** argv) {
    pc::Machine machine;
    int code = torvo::run(argc, argv, machine);
    machine.shutdown();
    return code;
}
