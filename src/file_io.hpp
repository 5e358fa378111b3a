// The few file calls hexroll makes, over POSIX descriptors, or on Windows over the C
// runtime's descriptors opened by wide (UTF-16) names so that any path works. Names
// are UTF-8 everywhere. Failures return false or -1 with errno set, as the system does.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace file_io {

constexpr int standard_input = 0;
constexpr int standard_output = 1;
constexpr int standard_error = 2;

int open_for_reading(const std::string& name);
// Created when missing, not yet truncated (see empty_if_regular), so that every output
// can be opened before any is changed. Unless `may_wait`, a FIFO without a reader is
// refused (ENXIO) rather than waited for.
int open_for_writing(const std::string& name, bool may_wait);
// Truncates the file open as `fd` when it is a regular file; false with errno on failure.
bool empty_if_regular(int fd);
// From the first call on, every signal whose default would end the run (on Windows
// Ctrl+C, Ctrl+Break or the console closing) removes the temporary files before the
// run ends as the signal ends it, and a file-size limit makes a write fail (EFBIG)
// rather than end the run. A signal the run was started ignoring, or with a handler
// of its caller's, is left so.
void catch_signals();
// A new file in the folder of `beside`, open for writing, only we may read it; its name in
// `temp`, shorter than `beside`'s where that leaves no room. Until it is removed or
// replaced, a signal removes it (see catch_signals).
int create_temp_beside(const std::string& beside, std::string& temp);
// Reads until `size` bytes or the end; -1 on error.
long long read_full(int fd, char* buffer, std::size_t size);
bool write_all(int fd, const char* data, std::size_t size);
bool close(int fd);
void remove(const std::string& name);
// Renames `from` over `to` in one step (on Windows retrying briefly while another
// program holds `to` open). On failure, errno holds the reason.
bool replace(const std::string& from, const std::string& to);
// An advisory lock on the folder of `name`, so that runs writing the same outputs take
// their turns; it waits for another run's. -1 where none can be taken (and on Windows,
// where a folder takes no lock): the run goes on without.
int lock_folder_of(const std::string& name);
void unlock_folder(int lock);

enum class Kind { missing, regular, other };
struct Status {
    Kind kind = Kind::missing;
    bool link = false;  // `name` itself is a symbolic link
    unsigned mode = 0;  // permission bits of a regular file
    unsigned owner = 0;
    unsigned group = 0;
    unsigned long long size = 0;
    bool writable = true;  // we may write to it (a read-only file is not replaced)
};
Status status_of(const std::string& name);
// The size of the regular file open as `fd`; 0 for anything else.
unsigned long long regular_size(int fd);
// The file a symbolic link leads to; `name` itself when it cannot be resolved.
std::string link_target(const std::string& name);
// Gives the temporary file `fd` the permissions its output should have: `like`'s
// when the output exists, else what creating a file gives under the umask.
void set_permissions(int fd, const Status& like);
// Gives the file open as `fd` back the set-user-ID, set-group-ID and sticky bits that
// `like` had, where we may, for a file that was written in place.
void keep_special_bits(int fd, const Status& like);
// Hints that cost nothing when the system ignores them: room on disk for `size` bytes
// of the file being written (the file's size stays as written), and large pages for
// a big block of memory that is about to be filled.
void reserve_space(int fd, unsigned long long size);
void prefer_large_pages(void* start, std::size_t size);
// What tells one file from another: the device (on Windows, the volume) and the
// file's number on it; for a name that does not exist yet, its folder's and the name
// within that folder (on Windows in one case, as the system compares names).
struct FileId {
    unsigned long long device = 0;
    unsigned long long index = 0;
    std::string leaf;  // empty for an existing file
    bool operator==(const FileId& other) const {
        return device == other.device && index == other.index && leaf == other.leaf;
    }
};
// The regular file, or the name not yet taken, that `name` stands for (through any
// symbolic link); nothing for a device, a FIFO or a folder, or a name whose folder is missing.
std::optional<FileId> file_id(const std::string& name);
// The regular file open as `fd`, such as a standard stream redirected to a file.
std::optional<FileId> file_id(int fd);
// Whether `name` is the file, pipe or device open as `fd`.
bool names_descriptor(const std::string& name, int fd);
// The standard streams carry bytes, unchanged (on Windows, no CR LF or Ctrl-Z rules).
void use_binary_standard_streams();

// The `size` bytes of the regular file open as `fd`, mapped read-only: no copy and
// no fresh memory to clear. nullptr where the system gives no such view; the file is
// then read instead.
const char* map_input(int fd, std::size_t size);
void unmap_input(const char* view, std::size_t size);

// A mapped input that another program truncates while it is read would end the run
// with SIGBUS at the next byte read: while the guard lives (one at a time), that signal
// instead writes `line` to standard error and ends the run with status -1. The handler
// only writes and exits, so the caller must have nothing else to undo then. On Windows
// a mapped file cannot be truncated, and the guard does nothing.
class MappedInputGuard {
  public:
    explicit MappedInputGuard(const std::string& line);
    ~MappedInputGuard();
    MappedInputGuard(const MappedInputGuard&) = delete;
    MappedInputGuard& operator=(const MappedInputGuard&) = delete;

  private:
    bool installed = false;
};

}  // namespace file_io
