// TORVO's command line: options into Settings, the banner and the usage text.
#pragma once
#include "mpeg/context.h"

namespace torvo {

// Consumes the leading option words: afterwards argv[1] is the input file and argv[2]
// the optional output file. Ends the program on an invalid value or a wrong number
// of file arguments.
void parse_options(Context& c, int* argc, char*** argv);

// The number after the option letter at *word; *word is left on the last digit, so
// that scanning resumes after it. Returns false when there are no digits.
bool option_number(const char** word, int16_t* value);

extern const char* const kBanner;
extern const char* const kUsage;

}  // namespace torvo
