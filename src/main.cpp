// hexroll: turns a hex listing such as "0x3f, 0x40, ...", raw bytes, an array of a C
// file or a firmware image into C source that places the values in program flash
// (__hugeflash, __farflash or __flash) for IAR's C compiler for AVR, or with
// --compiler gcc for avr-gcc and avr-libc.
//
//   hexroll [OPTION]... INFILE OUTFILE
//
// main -> convert (read, range, padding, CRC, the size check: convert.cpp) -> write
// (byte list -> C source).
// The input is read whole and closed before any output is opened, so INFILE and
// OUTFILE may be the same file, and an input that fails to read never touches them.

#include <cerrno>
#include <exception>
#include <string>
#include <system_error>
#include <vector>

#include "command_line.hpp"
#include "convert.hpp"
#include "file_io.hpp"
#include "hexroll.hpp"

#ifndef HEXROLL_VERSION
#define HEXROLL_VERSION "unknown"
#endif

namespace {

bool print(int fd, const std::string& text) {
    return file_io::write_all(fd, text.data(), text.size());
}
void print_line(int fd, const std::string& text) {
    print(fd, text + line_end);
}
void print_text(int fd, const std::string& text) {  // "\n" -> the host's line end
    std::string lines;
    for (const char c : text) lines += c == '\n' ? std::string(line_end) : std::string(1, c);
    print(fd, lines);
}

int run(const std::vector<std::string>& args) {
    const CommandLine command = parse_command_line(args);
    switch (command.action) {
        case CommandLine::Action::refuse:
            for (const std::string& line : command.problem) print_line(file_io::standard_error, line);
            return -1;
        case CommandLine::Action::help:
            print_text(file_io::standard_output, help_text);
            return 0;
        case CommandLine::Action::version:
            print_line(file_io::standard_output, std::string("hexroll ") + HEXROLL_VERSION);
            return 0;
        case CommandLine::Action::convert:
            break;
    }
    const Settings& settings = command.settings;
    try {
        if (!settings.header.empty() || !settings.preview.empty()) check_header_apart(settings);
        Warnings warnings;
        const Blob blob = convert(settings, warnings);
        for (const std::string& line : warning_lines(shown_name(settings.input), warnings))
            print_line(file_io::standard_error, line);
        // The source and the header are one result: both are put in place, or neither.
        write_outputs(outputs_of(settings, blob));

        // With the source on standard output, the summary keeps out of its way.
        const int summary = settings.output == "-" ? file_io::standard_error : file_io::standard_output;
        if (!print(summary, "Size: " + std::to_string(blob.list.size()) + " bytes." + line_end))
            throw std::system_error(errno, std::generic_category(), "cannot write the summary");
    } catch (const std::exception& error) {
        print_line(file_io::standard_error, std::string("An exception occured: ") + error.what());
        return -1;
    }
    return 0;
}

}  // namespace

#ifdef _WIN32
#include <windows.h>

// The arguments as the system holds them, in UTF-16, so that any path gets through.
int wmain(int argc, wchar_t* argv[]) {
    file_io::use_binary_standard_streams();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
        if (size > 1) WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, arg.data(), size, nullptr, nullptr);
        args.push_back(std::move(arg));
    }
    return run(args);
}
#else
// cppcheck-suppress constParameter ; main's signature is fixed by the language
int main(int argc, char* argv[]) {
    return run(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
