// The fuzz targets, one function per program path that reads outside input. Each runs one
// input and returns false when a run broke a promise the sanitizers cannot see (REMARQ
// changing one of its input files). The libFuzzer entries and the regression test call these.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

bool torvo_stream(const uint8_t* data, size_t size);
bool torvo_threads(const uint8_t* data, size_t size);
bool torvo_raw(const uint8_t* data, size_t size);
bool flicka_play(const uint8_t* data, size_t size);
bool flicka_listing(const uint8_t* data, size_t size);
bool remarq_rewrite(const uint8_t* data, size_t size);

// Inputs the fuzzer passes over because they only make a run slow (pictures far larger than
// the input could fill). Kept inputs run whatever they declare.
bool torvo_stream_worth_fuzzing(const uint8_t* data, size_t size);
bool torvo_threads_worth_fuzzing(const uint8_t* data, size_t size);
// Whether every sequence header in an MPEG stream's bytes (after the option byte) declares
// pictures of at most max_area samples.
bool pictures_within(const uint8_t* data, size_t size, uint32_t max_area);
bool torvo_raw_worth_fuzzing(const uint8_t* data, size_t size);

struct Target {
    const char* name;
    bool (*one_input)(const uint8_t*, size_t);
    bool (*worth_fuzzing)(const uint8_t*, size_t) = nullptr;
};
// Every target by its name (the name of its corpus directory and of its fuzz_ binary).
const std::vector<Target>& targets();

}  // namespace fuzz
