// Runs one of the programs on a virtual PC configured from the command line.
#include <cstdio>
#include <cstring>
#include <string>
#include "avi/flicka.h"
#include "mpeg/torvo.h"
#include "remark/remarq.h"

int main(int argc, char** argv) {
    pc::MachineConfig config;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        std::string a = argv[i];
        if (a == "--headless") config.headless = true;
        else if (a == "--clock" && i + 1 < argc) config.virtual_clock = std::strcmp(argv[++i], "virtual") == 0;
        else if (a == "--keys" && i + 1 < argc) config.keys = argv[++i];
        else if (a == "--memory" && i + 1 < argc) config.memory_kb = uint32_t(std::stoul(argv[++i]));
        else {
            std::fprintf(stderr, "pcrun: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (i + 1 >= argc) {
        std::fprintf(stderr, "usage: pcrun [machine options] -- torvo|flicka|remarq [args...]\n");
        return 2;
    }
    std::string program = argv[i + 1];
    char** args = argv + i + 1;
    int count = argc - i - 1;
    pc::Machine machine(config);
    int code;
    if (program == "torvo") code = torvo::run(count, args, machine);
    else if (program == "flicka") code = flicka::run(count, args, machine);
    else if (program == "remarq") code = remarq::run(count, args, machine);
    else {
        std::fprintf(stderr, "pcrun: unknown program %s\n", program.c_str());
        return 2;
    }
    machine.shutdown();
    return code;
}
