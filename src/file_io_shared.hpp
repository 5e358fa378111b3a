// What the POSIX and the Windows halves of file_io share: names beside an output, the
// temporary files an interrupt removes, and the two calls each half makes of at most
// one read or write (read_full and write_all loop over them).
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace file_io {

// Where the last part of `name` starts, after its folder.
std::size_t leaf_start(const std::string& name);
// The folder that `name` is in, as a name that opens it.
std::string folder_of(const std::string& name);
// "folder/.name" + suffix for "folder/name": a temporary file's name beside its output,
// with the name cut short where the whole would be longer than a folder takes.
std::string hidden_beside(const std::string& name, const std::string& suffix);

long long read_some(int fd, char* buffer, std::size_t size);
long long write_some(int fd, const char* data, std::size_t size);

// The temporary files that exist now, for an interrupt to remove: fixed storage that
// a signal handler (on Windows, the console's handler thread) may read at any moment.
// A slot's name is complete before the slot is marked used.
#ifdef _WIN32
using NameChar = wchar_t;
#else
using NameChar = char;
#endif
constexpr std::size_t temp_slots = 8;
constexpr std::size_t temp_name_room = 4096;
extern NameChar temp_names[temp_slots][temp_name_room];
extern std::atomic<bool> temp_used[temp_slots];

// A name too long for a slot stays untracked, as every name was before.
void track_temp(const std::basic_string<NameChar>& name);
void forget_temp(const std::basic_string<NameChar>& name);

}  // namespace file_io
