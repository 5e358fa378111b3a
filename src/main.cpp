// hexroll: turns a hex listing such as "0x3f, 0x40, ...", raw bytes, an array of a C
// file or a firmware image into C source that places the values in program flash
// (__hugeflash, __farflash or __flash) for IAR's C compiler for AVR, or with
// --compiler gcc for avr-gcc and avr-libc.
//
//   hexroll [OPTION]... INFILE OUTFILE
//
// main -> read (listing, bytes, C, Intel HEX or S-records -> byte list) -> range,
// padding, CRC -> write (byte list -> C source).
// The input is read whole and closed before any output is opened, so INFILE and
// OUTFILE may be the same file, and an input that fails to read never touches them.

#include <cerrno>
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "command_line.hpp"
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

// The names and the memory the output declares. Without -n a C array gives its own
// name, which must then make a good name too.
Form form_of(const Settings& settings, const Origin& origin) {
    Form form;
    if (!settings.name.empty()) {
        form.name = settings.name;
    } else if (!origin.array_name.empty()) {
        if (const std::string problem = name_problem(origin.array_name); !problem.empty())
            throw std::invalid_argument(shown_name(settings.input) + ": " + problem + "; name it with -n NAME");
        form.name = origin.array_name;
    }
    if (!settings.memory.empty()) form.memory = "__" + settings.memory;
    form.address = origin.address;
    form.compiler = settings.compiler;
    form.layout = layout_of(settings, origin);
    return form;
}

// avr-gcc's limit is the part's flash, which hexroll does not know; AVR's far reads
// (RAMPZ:Z) reach 16 MiB, the largest array a declaration may make anyway.
constexpr std::uint64_t avr_flash_most = largest_declared_array;

// Refuses an array too large for the memory asked for, before anything is written.
// Without --memory, too large for __hugeflash is only a warning: the output stays what
// it always was, for callers who convert large inputs for other uses.
void check_size(const Settings& settings, const Form& form, std::uint64_t count, Warnings& warnings) {
    const std::string input = shown_name(settings.input);
    const std::string bytes = printable(form.name) + ": " + with_thousands(count) + " bytes";
    if (settings.compiler == Compiler::gcc) {
        if (count > avr_flash_most)
            throw std::invalid_argument(input + ": " + bytes + " do not fit AVR's flash (at most " +
                                        with_thousands(avr_flash_most) + ")");
        return;
    }
    const auto no_fit = [&](std::uint64_t most) {
        return bytes + " do not fit " + form.memory + " (at most " + with_thousands(most) + ")";
    };
    const std::string memory = ": use " + option_word("memory");
    const std::string room = count <= farflash_most    ? memory + " farflash or hugeflash"
                             : count <= hugeflash_most ? memory + " hugeflash"
                                                       : ", nor any other flash memory";
    if (settings.memory == "flash" && count > flash_most)
        throw std::invalid_argument(input + ": " + no_fit(flash_most) + room);
    if (settings.memory == "farflash" && count > farflash_most)
        throw std::invalid_argument(input + ": " + no_fit(farflash_most) + room);
    if (settings.memory == "farflash" && count > flash_most)
        note_oddity(warnings, Oddity::memory_size, input, 0,
                    bytes +
                        " may not fit __farflash: the compiler's reference guide gives at most 32 Kbytes in its "
                        "table of memory attributes, 65,535 bytes in its description of __farflash" +
                        memory + " hugeflash to be safe",
                    settings.strict);
    if (settings.memory == "hugeflash" && count > hugeflash_most)
        throw std::invalid_argument(input + ": " + no_fit(hugeflash_most));
    if (settings.memory.empty() && count > hugeflash_most)
        note_oddity(warnings, Oddity::memory_size, input, 0, no_fit(hugeflash_most), settings.strict);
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
    ByteList bytes;
    try {
        if (!settings.header.empty()) check_header_apart(settings);
        Warnings warnings;
        Origin origin;
        read_input(settings, bytes, warnings, origin);
        const std::optional<Checksum> crc = apply_image_options(settings, bytes);
        note_if_empty(settings.input, bytes, warnings, settings.strict);
        Form form = form_of(settings, origin);
        form.crc = crc;
        check_elements(settings, form, bytes);
        check_size(settings, form, bytes.size(), warnings);
        for (const std::string& line : warning_lines(shown_name(settings.input), warnings))
            print_line(file_io::standard_error, line);

        // The source and the header are one result: both are put in place, or neither.
        std::vector<Output> outputs{source_output(settings.output, bytes, form)};
        if (!settings.header.empty()) outputs.push_back(header_output(settings.header, bytes.size(), form));
        write_outputs(outputs);

        // With the source on standard output, the summary keeps out of its way.
        const int summary = settings.output == "-" ? file_io::standard_error : file_io::standard_output;
        if (!print(summary, "Size: " + std::to_string(bytes.size()) + " bytes." + line_end))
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
