// The C file's text as the lexer reads it: mapped where the system allows (faster than
// reading it), else read, with spliced lines removed in a copy; and, while a mapping is
// read, a guard that turns a truncation by another program into one line and status -1.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "file_io.hpp"
#include "hexroll.hpp"
#include "input_file.hpp"
#include "lexer.hpp"

// While it lives, a truncation of the mapped input by another program ends the run
// with one line naming the input, and status -1.
class TruncationGuard {
  public:
    explicit TruncationGuard(const std::string& shown);

  private:
    file_io::MappedInputGuard guard;
};

// The whole input; a UTF-8 byte order mark at its start is left out.
class InputText {
  public:
    explicit InputText(const InputFile& in);
    ~InputText();
    InputText(const InputText&) = delete;
    InputText& operator=(const InputText&) = delete;

    const char* begin = nullptr;
    std::size_t size = 0;
    Joins joins;  // where lines were spliced

  private:
    const char* mapped = nullptr;
    std::size_t mapped_size = 0;
    std::vector<char, Unfilled<char>> copy;

    void read_whole(const InputFile& in);
};
