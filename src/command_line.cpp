// Options come before the two names; "--" ends them, and "-" alone is a name. Two
// plain names and nothing else is the original call, and behaves as it always has.
#include "command_line.hpp"

#include <algorithm>
#include <array>

const char* const usage_line = "Syntax: hexroll [infile] [outfile]";

const char* const help_text =
    "Usage: hexroll [OPTION]... INFILE OUTFILE\n"
    "Turns a hex listing (0x3f, 0x40, ...) into C source that places the values in\n"
    "__hugeflash program memory for IAR's C compiler for AVR.\n"
    "\n"
    "  -n, --name NAME    name the flash pointer NAME and the array NAME_ (default: packed)\n"
    "      --header FILE  also write a header declaring both, and NAME_SIZE (upper case)\n"
    "  -b, --binary       INFILE is raw bytes, one value per byte\n"
    "      --strict       refuse a listing that would only get warnings\n"
    "  -h, --help         show this text\n"
    "      --version      show the version\n"
    "\n"
    "INFILE - reads standard input; OUTFILE - writes standard output (the summary\n"
    "then goes to standard error). Exit status: 0, or -1 after any error.\n";

namespace {

bool is_identifier(const std::string& name) {
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return !name.empty() && letter(name[0]) &&
           std::all_of(name.begin(), name.end(), [&](char c) { return letter(c) || digit(c); });
}

bool is_c99_keyword(const std::string& name) {
    static const std::array<const char*, 37> keywords = {
        "auto",     "break",  "case",     "char",   "const",  "continue", "default",   "do",     "double",  "else",
        "enum",     "extern", "float",    "for",    "goto",   "if",       "inline",    "int",    "long",    "register",
        "restrict", "return", "short",    "signed", "sizeof", "static",   "struct",    "switch", "typedef", "union",
        "unsigned", "void",   "volatile", "while",  "_Bool",  "_Complex", "_Imaginary"};
    return std::any_of(keywords.begin(), keywords.end(), [&](const char* keyword) { return name == keyword; });
}

CommandLine refused(std::vector<std::string> problem) {
    CommandLine result;
    result.action = CommandLine::Action::refuse;
    result.problem = std::move(problem);
    return result;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine result;
    Settings& settings = result.settings;
    std::size_t at = 0;
    for (; at < args.size(); ++at) {
        const std::string& arg = args[at];
        if (arg == "--") {
            ++at;
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') break;  // the first name; "-" is one
        // Options with a value take the next argument, or the text after "=".
        std::string option = arg;
        std::string value;
        bool has_value = false;
        if (const auto equals = arg.find('='); arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            option = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            has_value = true;
        }
        const bool takes_value = option == "-n" || option == "--name" || option == "--header";
        const auto take_value = [&]() -> bool {
            if (has_value) return true;
            if (at + 1 >= args.size()) return false;
            value = args[++at];
            return true;
        };
        if (takes_value) {
            if (!take_value()) return refused({"hexroll: option " + option + " needs a value", usage_line});
            (option == "--header" ? settings.header : settings.name) = value;
        } else if (option == "-b" || option == "--binary") {
            settings.binary = true;
        } else if (option == "--strict") {
            settings.strict = true;
        } else if (option == "-h" || option == "--help") {
            result.action = CommandLine::Action::help;
        } else if (option == "--version") {
            result.action = CommandLine::Action::version;
        } else {
            return refused({"hexroll: unknown option \"" + arg + "\"", usage_line});
        }
        if (has_value && !takes_value) return refused({"hexroll: option " + option + " takes no value", usage_line});
    }
    if (result.action != CommandLine::Action::convert) return result;
    if (args.size() - at != 2) return refused({usage_line});
    if (!is_identifier(settings.name))
        return refused({"hexroll: cannot name the array \"" + settings.name +
                        "\": a name is a C identifier (letters, digits and _, not starting with a digit)"});
    if (is_c99_keyword(settings.name))
        return refused({"hexroll: cannot name the array \"" + settings.name + "\": it is a keyword of C"});
    settings.input = args[at];
    settings.output = args[at + 1];
    return result;
}
