// The command line: hexroll [OPTION]... INFILE OUTFILE [OPTION]...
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
extern const char* const help_hint;
extern const std::string help_text;

// Why `name` cannot name the array (and so the pointer and the macros); empty: it can.
std::string name_problem(const std::string& name);
