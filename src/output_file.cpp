// Outputs are never left half-written: a regular file (or a new name) is written in
// full to a temporary file beside it and renamed over it in one step, and an output
// that already holds the bytes is not touched at all, so a build sees no change.
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "file_io.hpp"
#include "hexroll.hpp"

namespace {

constexpr std::size_t block_size = std::size_t{1} << 18;  // large enough to keep system calls rare

[[noreturn]] void fail(const char* what, const std::string& name) {
    throw std::system_error(errno, std::generic_category(), std::string(what) + " output \"" + name + "\"");
}

// Runs `produce` with its blocks going to `hand_on`.
void produce_into(const std::function<void(BlockWriter&)>& produce,
                  std::function<void(const char*, std::size_t)> hand_on) {
    const std::unique_ptr<char[]> block(new char[block_size]);  // not zero-filled: every byte is written first
    BlockWriter out{block.get(), block.get(), block.get() + block_size, std::move(hand_on)};
    produce(out);
    out.flush();
}

// Whether the regular file `name` holds exactly what `produce` puts, read a block at a
// time beside the one produced. Stops producing at the first difference.
bool holds_already(const std::string& name, unsigned long long old_size,
                   const std::function<void(BlockWriter&)>& produce) {
    const int fd = file_io::open_for_reading(name);
    if (fd < 0) return false;
    struct Differs {};
    const std::unique_ptr<char[]> old_block(new char[block_size]);
    unsigned long long compared = 0;
    bool same = true;
    try {
        produce_into(produce, [&](const char* data, std::size_t size) {
            compared += size;
            if (compared > old_size || file_io::read_full(fd, old_block.get(), size) != static_cast<long long>(size) ||
                std::memcmp(old_block.get(), data, size) != 0)
                throw Differs{};
        });
    } catch (const Differs&) {
        same = false;
    }
    file_io::close(fd);
    return same && compared == old_size;
}

// Writes everything `produce` puts to `fd`, reporting failures under `name`.
void produce_to(int fd, const std::string& name, const std::function<void(BlockWriter&)>& produce) {
    produce_into(produce, [&](const char* data, std::size_t size) {
        if (!file_io::write_all(fd, data, size)) fail("cannot write", name);
    });
}

// Writes `name` in place, as a device, a FIFO or an output in a closed folder needs.
void write_directly(const std::string& name, const std::function<void(BlockWriter&)>& produce) {
    const int fd = file_io::open_for_writing(name);
    if (fd < 0) fail("cannot create", name);
    try {
        produce_to(fd, name, produce);
    } catch (...) {
        file_io::close(fd);
        throw;
    }
    if (!file_io::close(fd)) fail("cannot write", name);  // closing can still report a failed write
}

}  // namespace

void write_output(const std::string& name, unsigned long long size, const std::function<void(BlockWriter&)>& produce) {
    if (name == "-") {
        produce_to(file_io::standard_output, "-", produce);
        return;
    }
    const file_io::Status status = file_io::status_of(name);
    if (name.empty() || status.kind == file_io::Kind::other) return write_directly(name, produce);
    if (status.kind == file_io::Kind::regular && status.size == size && holds_already(name, status.size, produce))
        return;
    if (!status.writable) {  // as opening it for writing would: a read-only output is not replaced
        errno = EACCES;
        fail("cannot create", name);
    }

    // A symbolic link stays: the file it leads to is the one replaced.
    const std::string target = status.link ? file_io::link_target(name) : name;
    std::string temp;
    const int fd = file_io::create_temp_beside(target, temp);
    if (fd < 0) return write_directly(name, produce);  // a folder we may not create files in
    try {
        file_io::set_permissions(fd, status);
        file_io::reserve_space(fd, size);
        produce_to(fd, name, produce);
    } catch (...) {
        file_io::close(fd);
        file_io::remove(temp);
        throw;
    }
    if (!file_io::close(fd)) {  // closing can still report a failed write
        const int error = errno;
        file_io::remove(temp);
        errno = error;
        fail("cannot write", name);
    }
    if (!file_io::replace(temp, target)) {
        const int error = errno;
        file_io::remove(temp);
        errno = error;
        fail("cannot replace", name);
    }
}
