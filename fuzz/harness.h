// Runs a program in-process on a headless virtual PC with a virtual clock, its console
// going nowhere, on files written from the fuzzer's input.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "pc/virtual_pc.h"

namespace fuzz {

// A scratch directory of this process, made once (in memory when /dev/shm is there) and
// removed with its files when the process ends.
const std::string& scratch_dir();
// Writes bytes to scratch_dir()/name and returns the path; names in capitals are found
// without a directory search.
std::string put_file(const std::string& name, const uint8_t* data, size_t size);
// Whether the file at path holds exactly these bytes.
bool file_holds(const std::string& path, const uint8_t* data, size_t size);
// Runs program(argv) on a fresh machine in scratch_dir(); keys is a pcrun-style key script.
// Arguments naming files in scratch_dir() are handed over as bare names.
// On a terminal, standard output is a pseudo-terminal (its text drained and dropped), so the
// machine's text screen is fed as on a user's console.
using Program = int (*)(int, char**, pc::Machine&);
int run(Program program, std::vector<std::string> args, const std::string& keys = "", bool on_terminal = false);
// Runs program(argv) as run does, on a machine of `threads` worker threads, its standard
// output and error (the console's text, in the order written) kept in `console`.
int run_on_threads(Program program, std::vector<std::string> args, int threads, std::string& console);

}  // namespace fuzz
