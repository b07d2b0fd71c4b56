#include "avi/flicka.h"

int main(int argc, char** argv) {
    pc::Machine machine;
    int code = flicka::run(argc, argv, machine);
    machine.shutdown();
    return code;
}
