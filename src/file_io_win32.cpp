// The file calls on Windows, over the C runtime's descriptors opened by wide (UTF-16) names.
#ifdef _WIN32

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>

#include "file_io.hpp"
#include "file_io_shared.hpp"

namespace file_io {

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

// A FIFO is a Unix thing: there is nothing here to wait for.
int open_for_writing(const std::string& name, bool /*may_wait*/) {
    return open_wide(name, _O_WRONLY | _O_CREAT);
}

bool empty_if_regular(int fd) {
    return GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) != FILE_TYPE_DISK || _chsize_s(fd, 0) == 0;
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

// The reason a new file could not be made, as the C runtime would give it: whether the
// folder takes no new file (EACCES) or the file cannot be made at all.
int errno_of(DWORD error) {
    switch (error) {
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_FILENAME_EXCED_RANGE:
            return ENOENT;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        default:
            return EINVAL;
    }
}

// A new file, opened so that the console's handler may delete it while it is open.
int create_new(const std::wstring& name) {
    const HANDLE handle =
        CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = errno_of(GetLastError());
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) CloseHandle(handle);
    return fd;
}

}  // namespace

void catch_signals() {
    static const bool caught = SetConsoleCtrlHandler(remove_temps_and_end, TRUE) != 0;
    (void)caught;
}

int create_temp_beside(const std::string& beside, std::string& temp) {
    catch_signals();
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

// Calls of at most 1 GiB: the runtime counts in int.
long long read_some(int fd, char* buffer, std::size_t size) {
    return _read(fd, buffer, static_cast<unsigned>(size < (1u << 30) ? size : (1u << 30)));
}

long long write_some(int fd, const char* data, std::size_t size) {
    return _write(fd, data, static_cast<unsigned>(size < (1u << 30) ? size : (1u << 30)));
}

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

bool names_descriptor(const std::string& name, int fd) {
    const std::optional<FileId> named = file_id(name);
    return named && named == file_id(fd);
}

void use_binary_standard_streams() {
    _setmode(standard_input, _O_BINARY);
    _setmode(standard_output, _O_BINARY);
    _setmode(standard_error, _O_BINARY);
}

const char* map_input(int /*fd*/, std::size_t /*size*/) {
    return nullptr;
}

void unmap_input(const char* /*view*/, std::size_t /*size*/) {}

MappedInputGuard::MappedInputGuard(const std::string& /*line*/) {}

MappedInputGuard::~MappedInputGuard() = default;

}  // namespace file_io

#endif
