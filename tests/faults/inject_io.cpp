// Test-only library, preloaded into hexroll: makes the system's read calls fail with
// EIO once HEXROLL_FAIL_READ_AFTER bytes have been read, or its write and writev calls
// fail once HEXROLL_FAIL_WRITE_AFTER bytes have been written, with ENOSPC or the errno
// that HEXROLL_FAIL_WRITE_ERRNO gives. The call that crosses the limit is cut short at
// it, as a real device would. HEXROLL_SHORT_WRITES=N moves at most N bytes a write
// call, as a pipe or a network file system may. With HEXROLL_FAIL_CLOSE set, every
// close reports EIO (as a network file system may when it flushes), after really
// closing; HEXROLL_FAIL_RENAME=N makes the N-th rename and all after it fail with
// EIO. HEXROLL_FAIL_TEMP=E makes every temporary file's creation (mkostemp) fail with
// errno E, as a full disk, a folder without free inodes or a read-only one would.
// Only file descriptors above 2 count, so the tool's own messages still get out.
//
// A test can also hold the run at a chosen moment: with HEXROLL_PAUSE_FIFO naming a
// FIFO, the run stops before the write call that passes HEXROLL_PAUSE_WRITE_AFTER
// bytes, or before it opens HEXROLL_PAUSE_OPEN for writing. It then opens the FIFO
// for reading, which returns once the test opens it for writing (so the test knows
// the run is there), and goes on when the test closes its end. Once a run.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

long long limit(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::atoll(value) : -1;
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

long long bytes_read = 0;
long long bytes_written = 0;

void pause_here() {
    static const char* fifo = std::getenv("HEXROLL_PAUSE_FIFO");
    static bool paused = false;
    if (fifo == nullptr || paused) return;
    paused = true;
    static const auto real_open = next<int (*)(const char*, int, ...)>("open");
    static const auto real_read = next<ssize_t (*)(int, void*, std::size_t)>("read");
    static const auto real_close = next<int (*)(int)>("close");
    const int fd = real_open(fifo, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char some;
    for (ssize_t got; (got = real_read(fd, &some, 1)) > 0 || (got < 0 && errno == EINTR);) {
    }
    real_close(fd);
}

// How many of `count` bytes may pass before the limit; -1 when none may.
long long allowed(long long limit, long long done, std::size_t count) {
    if (limit < 0) return static_cast<long long>(count);
    if (done >= limit) return -1;
    return limit - done < static_cast<long long>(count) ? limit - done : static_cast<long long>(count);
}

// One call moving `count` bytes: passed through, cut short at the limit, or failed
// with `error` once the limit is reached.
template <typename Move>
ssize_t limited(int fd, std::size_t count, long long limit, long long& done, int error, Move move) {
    if (fd <= 2) return move(count);
    const long long may = allowed(limit, done, count);
    if (may < 0) {
        errno = error;
        return -1;
    }
    const ssize_t moved = move(static_cast<std::size_t>(may));
    if (moved > 0) done += moved;
    return moved;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, std::size_t count) {
    static const auto real = next<ssize_t (*)(int, void*, std::size_t)>("read");
    static const long long read_limit = limit("HEXROLL_FAIL_READ_AFTER");
    return limited(fd, count, read_limit, bytes_read, EIO, [&](std::size_t n) { return real(fd, buffer, n); });
}

extern "C" ssize_t write(int fd, const void* buffer, std::size_t count) {
    static const auto real = next<ssize_t (*)(int, const void*, std::size_t)>("write");
    static const long long write_limit = limit("HEXROLL_FAIL_WRITE_AFTER");
    static const long long error = limit("HEXROLL_FAIL_WRITE_ERRNO");
    static const long long most = limit("HEXROLL_SHORT_WRITES");
    static const long long pause_after = limit("HEXROLL_PAUSE_WRITE_AFTER");
    if (fd > 2 && pause_after >= 0 && bytes_written + static_cast<long long>(count) > pause_after) pause_here();
    if (fd > 2 && most > 0 && static_cast<long long>(count) > most) count = static_cast<std::size_t>(most);
    return limited(fd, count, write_limit, bytes_written, error > 0 ? static_cast<int>(error) : ENOSPC,
                   [&](std::size_t n) { return real(fd, buffer, n); });
}

extern "C" int rename(const char* from, const char* to) {
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    static const long long failing = limit("HEXROLL_FAIL_RENAME");
    static long long calls = 0;
    if (failing > 0 && ++calls >= failing) {
        errno = EIO;
        return -1;
    }
    return real(from, to);
}

extern "C" int close(int fd) {
    static const auto real = next<int (*)(int)>("close");
    static const bool fail = std::getenv("HEXROLL_FAIL_CLOSE") != nullptr;
    const int result = real(fd);
    if (fd <= 2 || !fail || result != 0) return result;
    errno = EIO;
    return -1;
}

extern "C" ssize_t writev(int fd, const iovec* parts, int part_count) {
    static const auto real = next<ssize_t (*)(int, const iovec*, int)>("writev");
    static const long long write_limit = limit("HEXROLL_FAIL_WRITE_AFTER");
    if (fd <= 2 || write_limit < 0) return real(fd, parts, part_count);
    // Written part by part, so that the cut falls where the limit says.
    ssize_t total = 0;
    for (int i = 0; i < part_count; ++i) {
        const ssize_t put = write(fd, parts[i].iov_base, parts[i].iov_len);
        if (put < 0) return total > 0 ? total : -1;
        total += put;
        if (static_cast<std::size_t>(put) < parts[i].iov_len) break;
    }
    return total;
}

extern "C" int mkostemp(char* pattern, int flags) {
    static const auto real = next<int (*)(char*, int)>("mkostemp");
    static const long long error = limit("HEXROLL_FAIL_TEMP");
    if (error > 0) {
        errno = static_cast<int>(error);
        return -1;
    }
    return real(pattern, flags);
}

extern "C" int open(const char* name, int flags, ...) {
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    static const char* pause_name = std::getenv("HEXROLL_PAUSE_OPEN");
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list rest;
        va_start(rest, flags);
        mode = static_cast<mode_t>(va_arg(rest, int));
        va_end(rest);
    }
    if (pause_name != nullptr && std::strcmp(name, pause_name) == 0 && (flags & O_ACCMODE) != O_RDONLY) pause_here();
    return real(name, flags, mode);
}
