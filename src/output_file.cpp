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

// Blocks large enough to keep system calls rare, and for a small output no larger than
// it (a small block comes from the heap, without mapping memory); every block holds
// at least a line of values.
constexpr std::size_t largest_block = std::size_t{1} << 18;
constexpr std::size_t smallest_block = std::size_t{1} << 12;
// Below this, reserving disk blocks up front costs more than it saves.
constexpr unsigned long long worth_reserving = 1ull << 20;

// What an output is to hold: `produce` puts it, `size` is how long it should be.
struct Source {
    unsigned long long size;
    const std::function<void(BlockWriter&)>& produce;
    std::size_t block_size() const {
        return size >= largest_block ? largest_block : size < smallest_block ? smallest_block : size + 1;
    }
};

[[noreturn]] void fail(const char* what, const std::string& name) {
    throw std::system_error(errno, std::generic_category(), std::string(what) + " output \"" + name + "\"");
}

// The same, after removing the temporary file `temp`; the reason is the failure's.
[[noreturn]] void fail_removing(const std::string& temp, const char* what, const std::string& name) {
    const int error = errno;
    file_io::remove(temp);
    errno = error;
    fail(what, name);
}

// Produces `source` with its blocks going to `hand_on`.
void produce_into(const Source& source, std::function<void(const char*, std::size_t)> hand_on) {
    const std::size_t size = source.block_size();
    const std::unique_ptr<char[]> block(new char[size]);  // not zero-filled: every byte is written first
    BlockWriter out{block.get(), block.get(), block.get() + size, std::move(hand_on)};
    source.produce(out);
    out.flush();
}

// Whether the regular file `name` of `old_size` bytes holds exactly `source`, read a
// block at a time beside the one produced. Stops producing at the first difference.
bool holds_already(const std::string& name, unsigned long long old_size, const Source& source) {
    const int fd = file_io::open_for_reading(name);
    if (fd < 0) return false;
    struct Differs {};
    const std::unique_ptr<char[]> old_block(new char[source.block_size()]);
    unsigned long long compared = 0;
    bool same = true;
    try {
        produce_into(source, [&](const char* data, std::size_t size) {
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

// Writes `source` to `fd`, reporting failures under `name`.
void produce_to(int fd, const std::string& name, const Source& source) {
    produce_into(source, [&](const char* data, std::size_t size) {
        if (!file_io::write_all(fd, data, size)) fail("cannot write", name);
    });
}

// Writes `name` in place, as a device, a FIFO or an output in a closed folder needs.
void write_directly(const std::string& name, const Source& source) {
    const int fd = file_io::open_for_writing(name);
    if (fd < 0) fail("cannot create", name);
    try {
        produce_to(fd, name, source);
    } catch (...) {
        file_io::close(fd);
        throw;
    }
    if (!file_io::close(fd)) fail("cannot write", name);  // closing can still report a failed write
}

}  // namespace

void write_output(const std::string& name, unsigned long long size, const std::function<void(BlockWriter&)>& produce) {
    const Source source{size, produce};
    if (name == "-") {
        produce_to(file_io::standard_output, "-", source);
        return;
    }
    const file_io::Status status = file_io::status_of(name);
    if (name.empty() || status.kind == file_io::Kind::other) return write_directly(name, source);
    if (status.kind == file_io::Kind::regular && status.size == size && holds_already(name, status.size, source))
        return;
    if (!status.writable) {  // as opening it for writing would: a read-only output is not replaced
        errno = EACCES;
        fail("cannot create", name);
    }

    // A symbolic link stays: the file it leads to is the one replaced.
    const std::string target = status.link ? file_io::link_target(name) : name;
    std::string temp;
    const int fd = file_io::create_temp_beside(target, temp);
    if (fd < 0) return write_directly(name, source);  // a folder we may not create files in
    try {
        file_io::set_permissions(fd, status);
        if (size >= worth_reserving) file_io::reserve_space(fd, size);
        produce_to(fd, name, source);
    } catch (...) {
        file_io::close(fd);
        file_io::remove(temp);
        throw;
    }
    if (!file_io::close(fd)) fail_removing(temp, "cannot write", name);  // closing can still report a failed write
    if (!file_io::replace(temp, target)) fail_removing(temp, "cannot replace", name);
}
