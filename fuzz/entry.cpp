// The libFuzzer entry of one target; FUZZ_TARGET names it at build time.
#include "fuzz/targets.h"

// Undefined behaviour stops the run like a crash, so the fuzzer keeps the input.
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz::FUZZ_TARGET(data, size)) __builtin_trap();
    return 0;
}
