// The command line: hexroll [OPTION]... INFILE OUTFILE.
#pragma once

#include <string>
#include <vector>

#include "hexroll.hpp"

struct CommandLine {
    enum class Action { convert, help, version, refuse } action = Action::convert;
    Settings settings;
    std::vector<std::string> problem;  // what to print on standard error when refused
};

// `args` without the program's name.
CommandLine parse_command_line(const std::vector<std::string>& args);

extern const char* const usage_line;
extern const char* const help_text;
