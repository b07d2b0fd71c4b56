// The libFuzzer entry of one target; FUZZ_TARGET names it at build time.
#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz::FUZZ_TARGET(data, size)) __builtin_trap();
    return 0;
}
