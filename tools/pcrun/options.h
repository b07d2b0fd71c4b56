// pcrun's machine options: one row per option, mapping it onto MachineConfig.
#pragma once
#include <string>
#include <vector>
#include "pc/config.h"

namespace pcrun {

struct Option {
    const char* name;       // "--headless"
    const char* value;      // name of its value for the help text, or nullptr for a flag
    const char* help;
    // Applies the option (value is nullptr for a flag); false with `error` set on a bad value.
    bool (*apply)(pc::MachineConfig& config, const char* value, std::string& error);
};

const std::vector<Option>& options();

// Reads options from argv[first] on until "--" or the first word that is not an
// option; `next` is then the index of the program name. false with `error` set on
// an unknown option or a bad value.
bool parse_options(int argc, char** argv, int first, pc::MachineConfig& config, int& next, std::string& error);

std::string options_help();

}  // namespace pcrun
