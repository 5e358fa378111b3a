#include "file_io.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace file_io {

namespace {

// Where the last part of `name` starts, after its folder.
std::size_t leaf_start(const std::string& name) {
#ifdef _WIN32
    const auto slash = name.find_last_of("/\\");
    if (slash == std::string::npos && name.size() >= 2 && name[1] == ':') return 2;  // "C:name"
#else
    const auto slash = name.rfind('/');
#endif
    return slash == std::string::npos ? 0 : slash + 1;
}

// The folder that `name` is in, as a name that opens it.
std::string folder_of(const std::string& name) {
    const std::size_t base = leaf_start(name);
    if (base == 0) return ".";
    return name.substr(0, base) + ".";  // "dir/." for "dir/x", "/." for "/x", "C:." for "C:x"
}

// "folder/.name" + suffix for "folder/name": a temporary file's name beside its output.
std::string hidden_beside(const std::string& name, const std::string& suffix) {
    const std::size_t base = leaf_start(name);
    return name.substr(0, base) + "." + name.substr(base) + suffix;
}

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
NameChar temp_names[temp_slots][temp_name_room];
std::atomic<bool> temp_used[temp_slots];

// A name too long for a slot stays untracked, as every name was before.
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

}  // namespace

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

#ifdef _WIN32

namespace {

std::wstring widen(const std::string& text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

int open_wide(const std::string& name, int flags) {
    if (name.empty()) {  // the runtime would take an empty name for the current folder
        errno = ENOENT;
        return -1;
    }
    const std::wstring wide = widen(name);
    const int fd = _wopen(wide.c_str(), flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    // The runtime says "Permission denied" for a folder; say what it is, as POSIX does.
    if (fd < 0 && errno == EACCES) {
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) errno = EISDIR;
    }
    return fd;
}

}  // namespace

int open_for_reading(const std::string& name) {
    return open_wide(name, _O_RDONLY);
}

int open_for_writing(const std::string& name) {
    return open_wide(name, _O_WRONLY | _O_CREAT | _O_TRUNC);
}

namespace {

// The console runs this on a thread of its own. The temporary files are open with
// deletion shared, so they go as the process ends; FALSE lets the default handler end
// it with the interrupt's status.
BOOL WINAPI remove_temps_and_end(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    for (std::size_t slot = 0; slot < temp_slots; ++slot)
        if (temp_used[slot]) DeleteFileW(temp_names[slot]);
    return FALSE;
}

// A new file, opened so that the console's handler may delete it while it is open.
int create_new(const std::wstring& name) {
    const HANDLE handle =
        CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        errno = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? EEXIST
                : error == ERROR_ACCESS_DENIED                              ? EACCES
                                                                            : ENOENT;
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) CloseHandle(handle);
    return fd;
}

}  // namespace

int create_temp_beside(const std::string& beside, std::string& temp) {
    static const bool caught = SetConsoleCtrlHandler(remove_temps_and_end, TRUE) != 0;
    (void)caught;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temp =
            hidden_beside(beside, "." + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt) + ".tmp");
        const std::wstring wide = widen(temp);
        const int fd = create_new(wide);
        if (fd >= 0) track_temp(wide);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

namespace {

// Calls of at most 1 GiB: the runtime counts in int.
long long read_some(int fd, char* buffer, std::size_t size) {
    return _read(fd, buffer, static_cast<unsigned>(size < (1u << 30) ? size : (1u << 30)));
}

long long write_some(int fd, const char* data, std::size_t size) {
    return _write(fd, data, static_cast<unsigned>(size < (1u << 30) ? size : (1u << 30)));
}

}  // namespace

bool close(int fd) {
    return _close(fd) == 0;
}

void remove(const std::string& name) {
    const std::wstring wide = widen(name);
    _wunlink(wide.c_str());
    forget_temp(wide);
}

bool replace(const std::string& from, const std::string& to) {
    const std::wstring wide_from = widen(from);
    const std::wstring wide_to = widen(to);
    // Editors and virus scanners hold files open for moments: try for about two seconds.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            forget_temp(wide_from);
            return true;
        }
        const DWORD error = GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt == 40) {
            errno = error == ERROR_ACCESS_DENIED ? EACCES : EIO;
            return false;
        }
        Sleep(50);
    }
}

// Windows locks no folder; runs writing the same outputs at once are not kept apart.
int lock_folder_of(const std::string& /*name*/) {
    return -1;
}

void unlock_folder(int /*lock*/) {}

Status status_of(const std::string& name) {
    Status result;
    // Opening tells a disk file from a device such as NUL, which stat does not.
    const HANDLE handle = CreateFileW(widen(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        result.kind = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Kind::missing : Kind::other;
        return result;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool disk_file = GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
                           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    CloseHandle(handle);
    result.kind = disk_file ? Kind::regular : Kind::other;
    if (disk_file) {
        result.size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        result.writable = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
    }
    return result;
}

unsigned long long regular_size(int fd) {
    struct _stat64 info {};
    if (_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) return 0;
    return static_cast<unsigned long long>(info.st_size);
}

std::string link_target(const std::string& name) {
    return name;
}

void set_permissions(int /*fd*/, const Status& /*like*/) {}

void keep_special_bits(int /*fd*/, const Status& /*like*/) {}

void reserve_space(int /*fd*/, unsigned long long /*size*/) {}

void prefer_large_pages(void* /*start*/, std::size_t /*size*/) {}

namespace {

std::string narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
    return text;
}

// The volume and file number of what `handle` has open; `folder` asks for a folder,
// otherwise a disk file.
std::optional<FileId> id_of(HANDLE handle, bool folder) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info)) return std::nullopt;
    if (((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != folder) return std::nullopt;
    return FileId{info.dwVolumeSerialNumber,
                  (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                  {}};
}

std::optional<FileId> id_by_name(const std::string& name, bool folder, DWORD& error) {
    const HANDLE handle = CreateFileW(widen(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return std::nullopt;
    }
    std::optional<FileId> id = id_of(handle, folder);
    CloseHandle(handle);
    error = 0;
    return id;
}

}  // namespace

std::optional<FileId> file_id(const std::string& name) {
    if (name.empty()) return std::nullopt;
    DWORD error = 0;
    if (std::optional<FileId> id = id_by_name(name, false, error); id || error != ERROR_FILE_NOT_FOUND) return id;
    std::optional<FileId> folder = id_by_name(folder_of(name), true, error);
    std::wstring leaf = widen(name.substr(leaf_start(name)));
    if (!folder || leaf.empty()) return std::nullopt;
    CharUpperBuffW(leaf.data(), static_cast<DWORD>(leaf.size()));
    folder->leaf = narrow(leaf);
    return folder;
}

std::optional<FileId> file_id(int fd) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    return id_of(handle, false);
}

void use_binary_standard_streams() {
    _setmode(standard_input, _O_BINARY);
    _setmode(standard_output, _O_BINARY);
    _setmode(standard_error, _O_BINARY);
}

#else

int open_for_reading(const std::string& name) {
    return ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
}

int open_for_writing(const std::string& name) {
    return ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

namespace {

extern "C" void remove_temps_and_end(int signal) {
    for (std::size_t slot = 0; slot < temp_slots; ++slot)
        if (temp_used[slot]) ::unlink(temp_names[slot]);
    ::signal(signal, SIG_DFL);
    ::raise(signal);  // delivered as the handler returns, with the signal's own action
}

// A closed pipe ends the run the same way, and so does Ctrl+\.
constexpr int interrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT};

// Once, before the first temporary file, for the signals whose action is still the
// default: one the run was started ignoring (as under nohup) stays ignored, and a
// program that handles them itself keeps its handler.
void catch_interrupts() {
    static bool caught = false;
    if (caught) return;
    caught = true;
    struct sigaction action {};
    action.sa_handler = remove_temps_and_end;
    sigemptyset(&action.sa_mask);
    for (const int signal : interrupts) sigaddset(&action.sa_mask, signal);
    for (const int signal : interrupts) {
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && (before.sa_flags & SA_SIGINFO) == 0 &&
            before.sa_handler == SIG_DFL)
            ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace

int create_temp_beside(const std::string& beside, std::string& temp) {
    catch_interrupts();
    temp = hidden_beside(beside, ".XXXXXX");
    // No interrupt between the file's creation and its listing for removal.
    sigset_t blocked;
    sigset_t before;
    sigemptyset(&blocked);
    for (const int signal : interrupts) sigaddset(&blocked, signal);
    ::sigprocmask(SIG_BLOCK, &blocked, &before);
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    const int error = errno;
    if (fd >= 0) track_temp(temp);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return fd;
}

namespace {

long long read_some(int fd, char* buffer, std::size_t size) {
    ssize_t got;
    while ((got = ::read(fd, buffer, size)) < 0 && errno == EINTR) {
    }
    return got;
}

long long write_some(int fd, const char* data, std::size_t size) {
    ssize_t put;
    while ((put = ::write(fd, data, size)) < 0 && errno == EINTR) {
    }
    return put;
}

}  // namespace

bool close(int fd) {
    return ::close(fd) == 0;
}

void remove(const std::string& name) {
    ::unlink(name.c_str());
    forget_temp(name);
}

bool replace(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    forget_temp(from);
    return true;
}

int lock_folder_of(const std::string& name) {
    const int fd = ::open(folder_of(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int locked;
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked == 0) return fd;
    ::close(fd);
    errno = 0;
    return -1;
}

void unlock_folder(int lock) {
    if (lock >= 0) ::close(lock);  // closing releases the lock
}

Status status_of(const std::string& name) {
    Status result;
    struct stat info {};
    result.link = ::lstat(name.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    if (::stat(name.c_str(), &info) != 0) {
        // A link that leads nowhere is written through, as opening it would.
        result.kind = result.link ? Kind::other : Kind::missing;
        return result;
    }
    result.kind = S_ISREG(info.st_mode) ? Kind::regular : Kind::other;
    result.mode = info.st_mode & 07777;
    result.owner = info.st_uid;
    result.group = info.st_gid;
    result.size = static_cast<unsigned long long>(info.st_size);
    result.writable = ::access(name.c_str(), W_OK) == 0;
    return result;
}

unsigned long long regular_size(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    return static_cast<unsigned long long>(info.st_size);
}

std::string link_target(const std::string& name) {
    char* resolved = ::realpath(name.c_str(), nullptr);
    if (resolved == nullptr) return name;
    std::string target = resolved;
    std::free(resolved);  // NOLINT(cppcoreguidelines-no-malloc): realpath's own allocation
    return target;
}

void set_permissions(int fd, const Status& like) {
    if (like.kind == Kind::regular) {
        // Keep the owner where we may (as root); a failure leaves the file ours.
        if (::fchown(fd, like.owner, like.group) != 0) errno = 0;
        ::fchmod(fd, like.mode);
        return;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
}

void keep_special_bits(int fd, const Status& like) {
    if (like.kind == Kind::regular && (like.mode & 07000) != 0 && ::fchmod(fd, like.mode) != 0) errno = 0;
}

// Measured: reserving the output's blocks up front and filling the value list in
// large pages each saved 5 to 10 % of a 10-million-value run.
void reserve_space(int fd, unsigned long long size) {
#ifdef __linux__
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0) errno = 0;  // a hint only
#else
    (void)fd;
    (void)size;
#endif
}

void prefer_large_pages(void* start, std::size_t size) {
#ifdef MADV_HUGEPAGE
    constexpr std::size_t large_page = std::size_t{1} << 21;
    const std::size_t skip = (large_page - reinterpret_cast<std::uintptr_t>(start) % large_page) % large_page;
    if (size <= skip) return;
    const std::size_t length = (size - skip) & ~(large_page - 1);
    if (length > 0 && ::madvise(static_cast<char*>(start) + skip, length, MADV_HUGEPAGE) != 0) errno = 0;
#else
    (void)start;
    (void)size;
#endif
}

std::optional<FileId> file_id(const std::string& name) {
    std::string path = name;
    // A link that leads nowhere yet is written through: the name it gives is the one.
    for (int links = 0; links < 40 && !path.empty(); ++links) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0) {
            if (!S_ISREG(info.st_mode)) return std::nullopt;
            return FileId{
                static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino), {}};
        }
        if (errno != ENOENT) return std::nullopt;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        if (length <= 0) {  // not taken: its folder, and the name within it
            const std::string leaf = path.substr(leaf_start(path));
            if (leaf.empty() || ::stat(folder_of(path).c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
                return std::nullopt;
            return FileId{static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino),
                          leaf};
        }
        if (target[0] == '/') path.clear();  // else relative to the link's folder
        path.erase(leaf_start(path)).append(target, static_cast<std::size_t>(length));
    }
    return std::nullopt;
}

std::optional<FileId> file_id(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return FileId{static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino), {}};
}

void use_binary_standard_streams() {}

#endif

#ifdef _WIN32
const char* map_input(int /*fd*/, std::size_t /*size*/) {
    return nullptr;
}

void unmap_input(const char* /*view*/, std::size_t /*size*/) {}
#else
const char* map_input(int fd, std::size_t size) {
    if (size == 0) return nullptr;
    int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
    flags |= MAP_POPULATE;  // the page tables in one go, rather than a fault a page
#endif
    void* view = ::mmap(nullptr, size, PROT_READ, flags, fd, 0);
    if (view == MAP_FAILED) {
        errno = 0;
        return nullptr;
    }
    return static_cast<const char*>(view);
}

void unmap_input(const char* view, std::size_t size) {
    ::munmap(const_cast<char*>(view), size);
}
#endif

}  // namespace file_io
