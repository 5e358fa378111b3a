// Outputs are never left half-written, and the source and its header are one result:
// each regular file (or new name) among them is written in full to a temporary file
// beside it, and only when all are written are they renamed over their outputs, one
// right after the other, under a lock that another run on the same outputs waits for.
// An output that already holds the bytes is not touched at all, so a build sees no
// change. An interrupt removes the temporary files (file_io).
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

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

// What an output is to hold: `produce` puts it, `size` is how long it should be, where
// known; an output of unknown length gets the largest blocks.
struct Source {
    std::optional<unsigned long long> size;
    const std::function<void(BlockWriter&)>& produce;
    std::size_t block_size() const {
        const unsigned long long length = size.value_or(largest_block);
        return length >= largest_block ? largest_block : length < smallest_block ? smallest_block : length + 1;
    }
};

[[noreturn]] void fail(const char* what, const std::string& name) {
    throw std::system_error(errno, std::generic_category(), std::string(what) + " output \"" + printable(name) + "\"");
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
// block at a time beside the one produced. Stops producing at the first difference,
// or as soon as more is produced than the file holds.
bool holds_already(const std::string& name, unsigned long long old_size, const Source& source) {
    const int fd = file_io::open_for_reading(name);
    if (fd < 0) return false;
    struct Differs {};
    const std::size_t piece = source.block_size();
    const std::unique_ptr<char[]> old_block(new char[piece]);
    unsigned long long compared = 0;
    bool same = true;
    try {
        // What is handed on may be longer than a block (a very long line): it is
        // compared a block at a time.
        produce_into(source, [&](const char* data, std::size_t size) {
            if (size > old_size - compared) throw Differs{};
            compared += size;
            for (std::size_t done = 0; done < size;) {
                const std::size_t part = size - done < piece ? size - done : piece;
                if (file_io::read_full(fd, old_block.get(), part) != static_cast<long long>(part) ||
                    std::memcmp(old_block.get(), data + done, part) != 0)
                    throw Differs{};
                done += part;
            }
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

// Writes `name` in place, as "-", a device, a FIFO or an output in a closed folder needs.
void write_directly(const Output& output) {
    const Source source{output.size, output.produce};
    const std::string& name = output.name;
    if (name == "-") return produce_to(file_io::standard_output, name, source);
    const file_io::Status before = file_io::status_of(name);
    const int fd = file_io::open_for_writing(name);
    if (fd < 0) fail("cannot create", name);
    try {
        produce_to(fd, name, source);
        file_io::keep_special_bits(fd, before);  // which the writes cleared
    } catch (...) {
        file_io::close(fd);
        throw;
    }
    if (!file_io::close(fd)) fail("cannot write", name);  // closing can still report a failed write
}

// An output written in full to `temp`, to be renamed over `target`.
struct Staged {
    std::string name;
    std::string temp;
    std::string target;
};

// Leaves `output` alone when it already holds its bytes, or writes it in full to a
// temporary file, listed in `staged` from the moment it exists. False when `output` is
// to be written directly instead.
bool stage(const Output& output, std::vector<Staged>& staged) {
    const Source source{output.size, output.produce};
    const std::string& name = output.name;
    if (name == "-") return false;
    const file_io::Status status = file_io::status_of(name);
    if (name.empty() || status.kind == file_io::Kind::other) return false;
    // A known length spares reading a file of another length.
    if (status.kind == file_io::Kind::regular && (!output.size || status.size == *output.size) &&
        holds_already(name, status.size, source))
        return true;
    if (!status.writable) {  // as opening it for writing would: a read-only output is not replaced
        errno = EACCES;
        fail("cannot create", name);
    }

    // A symbolic link stays: the file it leads to is the one replaced.
    const std::string target = status.link ? file_io::link_target(name) : name;
    std::string temp;
    const int fd = file_io::create_temp_beside(target, temp);
    if (fd < 0) return false;  // a folder we may not create files in
    staged.push_back({name, temp, target});
    try {
        if (output.size && *output.size >= worth_reserving) file_io::reserve_space(fd, *output.size);
        produce_to(fd, name, source);
        // After the last write, which would clear set-user-ID and set-group-ID again.
        file_io::set_permissions(fd, status);
    } catch (...) {
        file_io::close(fd);
        throw;
    }
    if (!file_io::close(fd)) fail("cannot write", name);  // closing can still report a failed write
    return true;
}

// The regular file that `name` stands for, with "-" for the standard stream `fd`.
std::optional<file_io::FileId> file_named(const std::string& name, int fd) {
    return name == "-" ? file_io::file_id(fd) : file_io::file_id(name);
}

// Runs that write the same source and header take turns, from the first comparison
// to the last rename, so that the pair is always one run's. A single output needs no
// turn (its rename is one step), nor a source that is no file (a FIFO may wait for a
// reader for ever).
struct Turn {
    int lock;
    explicit Turn(const std::vector<Output>& outputs)
        : lock(outputs.size() > 1 && outputs[0].name != "-" &&
                       file_io::status_of(outputs[0].name).kind != file_io::Kind::other
                   ? file_io::lock_folder_of(outputs[0].name)
                   : -1) {}
    ~Turn() { file_io::unlock_folder(lock); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
};

}  // namespace

void write_outputs(const std::vector<Output>& outputs) {
    const Turn turn(outputs);
    std::vector<Staged> staged;
    staged.reserve(outputs.size());  // so that listing a temporary file cannot fail
    try {
        std::vector<const Output*> direct;
        for (const Output& output : outputs)
            if (!stage(output, staged)) direct.push_back(&output);
        // Written in place only once the others are safely written aside.
        for (const Output* output : direct) write_directly(*output);
    } catch (...) {
        for (const Staged& done : staged) file_io::remove(done.temp);
        throw;
    }
    // Back to back, so that only a failure of one of these calls leaves some outputs
    // new and the others old.
    for (std::size_t i = 0; i < staged.size(); ++i) {
        if (file_io::replace(staged[i].temp, staged[i].target)) continue;
        const int error = errno;
        for (std::size_t rest = i; rest < staged.size(); ++rest) file_io::remove(staged[rest].temp);
        errno = error;
        fail("cannot replace", staged[i].name);
    }
}

void check_header_apart(const Settings& settings) {
    const std::optional<file_io::FileId> header = file_named(settings.header, file_io::standard_output);
    if (!header) return;
    const struct {
        const char* role;
        const std::string& name;
        int fd;
    } others[] = {{"output", settings.output, file_io::standard_output},
                  {"input", settings.input, file_io::standard_input}};
    for (const auto& other : others) {
        if (other.name == "-" && settings.header == "-" && other.fd == file_io::standard_output)
            continue;  // one stream, the header after the source: nothing is overwritten
        if (file_named(other.name, other.fd) == header)
            throw std::invalid_argument(
                "the header \"" + printable(settings.header) + "\" and the " + other.role + " \"" +
                (other.fd == file_io::standard_input ? shown_name(other.name) : printable(other.name)) +
                "\" are the same file: give " + option_word("header") + " a name of its own");
    }
}
