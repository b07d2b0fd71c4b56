#include "pc/standalone.h"
#include "pc/virtual_pc.h"
#include <unistd.h>
#include <cstring>
#include <new>

namespace pc {

int run_standalone(int argc, char** argv, ProgramRun run, const char* program, int fd, const char* out_of_memory) {
    try {
        MachineConfig config;
        config.program = program;
        VirtualPc machine(config);
        int code = run(argc, argv, machine);
        machine.shutdown();
        return code;
    } catch (const std::bad_alloc&) {
        // The machine is gone, and with it the memory it held: nothing here allocates.
        for (size_t n = std::strlen(out_of_memory), done = 0; done < n;) {
            ssize_t w = ::write(fd, out_of_memory + done, n - done);
            if (w <= 0) break;
            done += size_t(w);
        }
        return 1;
    }
}

}  // namespace pc
