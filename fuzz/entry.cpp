// The libFuzzer entry of one target; FUZZ_TARGET names it at build time.
#include <cstring>
#include "fuzz/targets.h"

// Undefined behaviour stops the run like a crash, so the fuzzer keeps the input.
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

#define FUZZ_NAME_OF(t) #t
#define FUZZ_NAME(t) FUZZ_NAME_OF(t)

const fuzz::Target& this_target() {
    static const fuzz::Target* target = [] {
        for (const fuzz::Target& t : fuzz::targets())
            if (std::strcmp(t.name, FUZZ_NAME(FUZZ_TARGET)) == 0) return &t;
        __builtin_trap();
    }();
    return *target;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Target& t = this_target();
    if (t.worth_fuzzing && !t.worth_fuzzing(data, size)) return 0;
    if (!t.one_input(data, size)) __builtin_trap();
    return 0;
}
