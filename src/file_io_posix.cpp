// The file calls on POSIX systems.
#ifndef _WIN32

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>

#include "file_io.hpp"
#include "file_io_shared.hpp"

namespace file_io {

int open_for_reading(const std::string& name) {
    return ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
}

int open_for_writing(const std::string& name, bool may_wait) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (may_wait ? 0 : O_NONBLOCK), 0666);
    if (fd >= 0 && !may_wait) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);  // its writes wait as usual
    return fd;
}

bool empty_if_regular(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::ftruncate(fd, 0) == 0;
}

namespace {

extern "C" void remove_temps_and_end(int signal) {
    for (std::size_t slot = 0; slot < temp_slots; ++slot)
        if (temp_used[slot]) ::unlink(temp_names[slot]);
    ::signal(signal, SIG_DFL);
    ::raise(signal);  // delivered as the handler returns, with the signal's own action
}

// Every signal whose default action ends the run: a user's or the system's (Ctrl+C,
// Ctrl+\, kill, a hang-up, a closed pipe), the timers and the CPU limit, and the
// faults, which would otherwise leave a temporary file too. A file-size limit is not
// among them: it becomes a failed write.
sigset_t ending_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV,
                             SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS})
        sigaddset(&set, signal);
#ifdef __linux__
    for (const int signal : {SIGSTKFLT, SIGIO, SIGPWR}) sigaddset(&set, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
#endif
    return set;
}

bool at_default(int signal) {
    struct sigaction before {};
    return ::sigaction(signal, nullptr, &before) == 0 && (before.sa_flags & SA_SIGINFO) == 0 &&
           before.sa_handler == SIG_DFL;
}

}  // namespace

void catch_signals() {
    static bool caught = false;
    if (caught) return;
    caught = true;
    struct sigaction action {};
    action.sa_handler = remove_temps_and_end;
    action.sa_mask = ending_signals();
    for (int signal = 1; signal < NSIG; ++signal)
        if (sigismember(&action.sa_mask, signal) == 1 && at_default(signal)) ::sigaction(signal, &action, nullptr);
    if (at_default(SIGXFSZ)) ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
}

int create_temp_beside(const std::string& beside, std::string& temp) {
    catch_signals();
    temp = hidden_beside(beside, ".XXXXXX");
    // No signal between the file's creation and its listing for removal.
    const sigset_t blocked = ending_signals();
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &blocked, &before);
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    const int error = errno;
    if (fd >= 0) track_temp(temp);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return fd;
}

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
    // The first stat has the system follow the whole chain: a chain it refuses (ELOOP)
    // is no file, and one it follows to a missing name is at most as many links long
    // as it follows (40 on Linux), each read here, and then the name it ends at.
    constexpr int links_followed = 40;
    for (int links = 0; links <= links_followed && !path.empty(); ++links) {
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

bool names_descriptor(const std::string& name, int fd) {
    struct stat named {};
    struct stat open {};
    return ::stat(name.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

void use_binary_standard_streams() {}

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

namespace {

char truncated_line[256];
std::size_t truncated_size = 0;
struct sigaction before_guard {};

extern "C" void on_truncated_input(int /*signal*/) {
    (void)!::write(standard_error, truncated_line, truncated_size);
    ::_exit(255);
}

}  // namespace

MappedInputGuard::MappedInputGuard(const std::string& line) {
    truncated_size = line.copy(truncated_line, sizeof truncated_line);
    struct sigaction action {};
    action.sa_handler = on_truncated_input;
    sigemptyset(&action.sa_mask);
    installed = ::sigaction(SIGBUS, &action, &before_guard) == 0;
}

MappedInputGuard::~MappedInputGuard() {
    if (installed) ::sigaction(SIGBUS, &before_guard, nullptr);
}

}  // namespace file_io

#endif
