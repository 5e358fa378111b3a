#include "text.hpp"

#include <cstring>

#include "file_io.hpp"

TruncationGuard::TruncationGuard(const std::string& shown)
    : guard("An exception occured: input " + quoted(shown) + " changed while it was read\n") {}

InputText::InputText(const InputFile& in) {
    if (in.size < ~std::size_t{0}) {  // an empty one is not mapped, but read
        mapped = file_io::map_input(in.fd, static_cast<std::size_t>(in.size));
        mapped_size = static_cast<std::size_t>(in.size);
    }
    if (mapped != nullptr && std::memchr(mapped, '\\', mapped_size) == nullptr) {
        const std::size_t mark = utf8_mark_size(mapped, mapped_size);
        begin = mapped + mark;
        size = mapped_size - mark;
        return;
    }
    if (mapped != nullptr) {
        copy.assign(mapped, mapped + mapped_size);
        file_io::unmap_input(mapped, mapped_size);  // the copy is read from here on
        mapped = nullptr;
    } else {
        read_whole(in);
    }
    // A UTF-8 byte order mark goes before the splices are counted from the start.
    const std::size_t mark = utf8_mark_size(copy.data(), copy.size());
    size = remove_splices(copy.data() + mark, copy.size() - mark, joins);
    begin = copy.data() + mark;
    forbid_access(begin + size, copy.capacity() - mark - size);  // what the splices left behind
}

InputText::~InputText() {
    allow_access(copy.data(), copy.capacity());
    if (mapped != nullptr) file_io::unmap_input(mapped, mapped_size);
}

// With room for one more byte, so that a regular file's end shows in the first read.
void InputText::read_whole(const InputFile& in) {
    std::size_t used = 0;
    for (std::size_t room = in.size > 0 ? static_cast<std::size_t>(in.size) + 1 : std::size_t{1} << 16;; room *= 2) {
        copy.resize(room);
        file_io::prefer_large_pages(copy.data() + used, room - used);
        used += in.read(copy.data() + used, room - used);
        if (used < room) break;
    }
    copy.resize(used);
}
