#include "remark/remarq.h"

int main(int argc, char** argv) {
    pc::Machine machine;
    int code = remarq::run(argc, argv, machine);
    machine.shutdown();
    return code;
}
