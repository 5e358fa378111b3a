// What both platforms share; the system's own calls are in file_io_posix.cpp and
// file_io_win32.cpp.
#include <algorithm>
#include <cerrno>

#include "file_io.hpp"
#include "file_io_shared.hpp"

namespace file_io {

std::size_t leaf_start(const std::string& name) {
#ifdef _WIN32
    const auto slash = name.find_last_of("/\\");
    if (slash == std::string::npos && name.size() >= 2 && name[1] == ':') return 2;  // "C:name"
#else
    const auto slash = name.rfind('/');
#endif
    return slash == std::string::npos ? 0 : slash + 1;
}

std::string folder_of(const std::string& name) {
    const std::size_t base = leaf_start(name);
    if (base == 0) return ".";
    return name.substr(0, base) + ".";  // "dir/." for "dir/x", "/." for "/x", "C:." for "C:x"
}

std::string hidden_beside(const std::string& name, const std::string& suffix) {
    const std::size_t base = leaf_start(name);
    // A folder takes names of at most 255 bytes: a longer one is cut where a character
    // starts, the suffix still telling it from any other.
    constexpr std::size_t longest_leaf = 255;
    std::size_t leaf = name.size() - base;
    if (1 + leaf + suffix.size() > longest_leaf) {
        leaf = longest_leaf - 1 - suffix.size();
        while (leaf > 0 && (static_cast<unsigned char>(name[base + leaf]) & 0xc0) == 0x80) --leaf;
    }
    return name.substr(0, base) + "." + name.substr(base, leaf) + suffix;
}

NameChar temp_names[temp_slots][temp_name_room];
std::atomic<bool> temp_used[temp_slots];

void track_temp(const std::basic_string<NameChar>& name) {
    if (name.size() >= temp_name_room) return;
    for (std::size_t slot = 0; slot < temp_slots; ++slot) {
        if (temp_used[slot]) continue;
        std::copy(name.begin(), name.end(), temp_names[slot]);
        temp_names[slot][name.size()] = 0;
        temp_used[slot] = true;
        return;
    }
}

void forget_temp(const std::basic_string<NameChar>& name) {
    for (std::size_t slot = 0; slot < temp_slots; ++slot)
        if (temp_used[slot] && name == temp_names[slot]) temp_used[slot] = false;
}

long long read_full(int fd, char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const long long got = read_some(fd, buffer + done, size - done);
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
}

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const long long put = write_some(fd, data, size);
        if (put <= 0) {
            if (put == 0) errno = ENOSPC;
            return false;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace file_io
