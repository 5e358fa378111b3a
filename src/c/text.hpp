// The C file's text as the lexer reads it: mapped where the system allows (faster than
// reading it), else read, with spliced lines removed in a copy; and, while a mapping is
// read, a guard that turns a truncation by another program into one line and status -1.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "hexroll.hpp"
#include "lexer.hpp"

#ifndef _WIN32
#include <signal.h>
#endif

// A mapped input that another program truncates while it is read would end the run
// with SIGBUS at the next byte read: while the guard lives, that signal instead ends it
// with one line and status -1. Nothing is written before the input is read whole, so
// there is nothing else to undo; the handler only writes and exits.
#ifndef _WIN32
class TruncationGuard {
  public:
    explicit TruncationGuard(const std::string& shown);
    ~TruncationGuard();
    TruncationGuard(const TruncationGuard&) = delete;
    TruncationGuard& operator=(const TruncationGuard&) = delete;

  private:
    struct sigaction previous {};
    bool installed = false;
};
#else
struct TruncationGuard {  // a mapped file cannot be truncated on Windows
    explicit TruncationGuard(const std::string& /*shown*/) {}
};
#endif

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
