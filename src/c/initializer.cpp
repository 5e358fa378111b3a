// The initializer of the chosen array, element by element into the byte list.
//
// Positions count elements from the array's start. An object at depth k of the
// declaration (the whole array at 0, a single element at the last depth) spans
// span[k] elements. A "{" starts the next object that begins at the current position:
// at the start of a row it is the row, in the middle of a row (after values that
// brace elision put there) it is the next smaller part, down to one element.
#include "initializer.hpp"

#include "constant.hpp"

namespace {

constexpr std::uint64_t unbounded = ~std::uint64_t{0};

class Initializer {
  public:
    Initializer(Preprocessor& in, const TypeNames& types, const Layout& layout, ByteList& list)
        : in(in),
          evaluator(in, types),
          int_bytes(types.int_bytes()),
          layout(layout),
          list(list),
          depth(layout.dims.size()),
          name(quoted(layout.name)) {
        span.assign(depth + 1, 1);
        for (std::size_t k = depth; k-- > 0;) span[k] = layout.dims[k] == 0 ? unbounded : layout.dims[k] * span[k + 1];
        first_byte = list.bytes.size();
        fast_lane = layout.element.bytes == 1 && !layout.element.is_bool;
        most_elements = layout.most_bytes / layout.element.bytes;
    }

    void read();

  private:
    Preprocessor& in;
    Evaluator evaluator;
    unsigned int_bytes;  // of the file's int, which its constants take
    const Layout& layout;
    ByteList& list;
    std::size_t depth;                // the number of dimensions
    const std::string name;           // the array's, as messages show it
    std::uint64_t most_elements;      // the limit in bytes, in elements
    std::vector<std::uint64_t> span;  // elements in an object at each depth
    std::size_t first_byte = 0;
    std::uint64_t extent = 0;  // elements given or padded so far
    bool fast_lane;            // bytes, for which runs of plain constants skip the tokens

    [[noreturn]] void fail(const Token& at, const std::string& what) const { c_error(in.shown(), at.line, what); }
    // The rows of a [] dimension, past the limit.
    [[noreturn]] void too_large(std::uint64_t line) const {
        c_error(in.shown(), line,
                name + " holds more than " + with_thousands(layout.most_bytes) + " bytes: " + layout.limit);
    }
    std::uint64_t list_items(std::size_t level, std::uint64_t start, const Token& open);
    std::uint64_t braced_element(std::uint64_t at, const Token& open, int nested = 0);
    std::uint64_t string_items(std::uint64_t at, std::uint64_t room);
    void put(std::uint64_t at, const Value& value, const Token& where);
    std::uint64_t usual_values(std::uint64_t at, std::uint64_t limit);
    void pad_to(std::uint64_t at);
    void after_item(const Token& open, bool to_end);
};

void Initializer::pad_to(std::uint64_t at) {
    if (at > most_elements) too_large(in.peek().line);
    const std::size_t bytes = first_byte + static_cast<std::size_t>(at) * layout.element.bytes;
    if (list.bytes.size() < bytes) list.bytes.resize(bytes, 0);
}

void Initializer::put(std::uint64_t at, const Value& value, const Token& where) {
    if (!fits(value, layout.element))
        fail(where, "value " + shown_value(value) + " does not fit " + layout.type + " in " + name);
    if (at >= most_elements) too_large(where.line);
    pad_to(at);
    const unsigned size = layout.element.bytes;
    for (unsigned i = 0; i < size; ++i) {
        const unsigned shift = 8 * (layout.big_endian ? size - 1 - i : i);
        list.bytes.push_back(static_cast<unsigned char>(value.bits >> shift));
    }
    if (at + 1 > extent) extent = at + 1;
}

// The values of a run of plain constants, from `at` on, up to `limit`; returns where
// the run ends.
std::uint64_t Initializer::usual_values(std::uint64_t at, std::uint64_t limit) {
    constexpr std::uint64_t block = std::uint64_t{1} << 16;
    if (!in.usual_values_may_follow()) return at;  // values from a macro, say: no room to make
    for (;;) {
        const std::uint64_t end = limit < most_elements ? limit : most_elements;
        const std::uint64_t room = at >= end ? 0 : end - at < block ? end - at : block;
        unsigned char* const values = list.open_room(static_cast<std::size_t>(room));  // after the bytes up to `at`
        const std::size_t got = in.usual_values(values, static_cast<std::size_t>(room));
        list.end_room(values + got);
        at += got;
        if (at > extent) extent = at;
        if (got < room || got == 0) return at;
    }
}

// After a value or a braced part: a comma, or the list's end (left for the caller).
void Initializer::after_item(const Token& open, bool to_end) {
    const Token& next = in.peek();
    if (next.is(",")) {
        in.take();
    } else if (to_end && next.is("}")) {
        fail(next, "unbalanced braces: \"}\" without \"{\"");
    } else if (!(to_end ? next.kind == TokenKind::end : next.is("}"))) {
        if (next.kind == TokenKind::end)
            fail(next, "unbalanced braces: \"{\" at line " + std::to_string(open.line) + " is never closed");
        fail(next, "expected \",\" or \"}\" after a value of " + name + ", found " + quoted(next.text()));
    }
}

// A string for a char array of `room` elements (unbounded: as long as the string).
std::uint64_t Initializer::string_items(std::uint64_t at, std::uint64_t room) {
    const Token first = in.peek();
    if (layout.element.bytes != 1 || layout.element.is_bool)
        fail(first, "string literal " + quoted(first.text()) + " for " + name + ", whose elements are " + layout.type +
                        ": a string initializes a char array");
    std::string bytes;
    while (in.peek().kind == TokenKind::string) bytes += string_bytes(in.take(), in.shown());
    if (room == unbounded) room = bytes.size() + 1;
    if (bytes.size() > room)
        fail(first, "string of " + std::to_string(bytes.size()) + " characters for " + std::to_string(room) +
                        " elements of " + name);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        put(at + i, Value{static_cast<unsigned char>(bytes[i]), 2, false}, first);
    if (at + room > extent) extent = at + room;
    return at + room;
}

// "{...}" around a single element: one value.
std::uint64_t Initializer::braced_element(std::uint64_t at, const Token& open, int nested) {
    if (in.peek().is("{")) {
        if (nested > 64) fail(in.peek(), "braces around an element of " + name + " nested more than 64 deep");
        braced_element(at, in.take(), nested + 1);
    } else if (in.peek().is("}")) {
        fail(in.peek(), "empty braces around an element of " + name + ": C takes {} for a row, not a value");
    } else {
        const Token first = in.peek();  // for the message's line: the expression moves on
        put(at, evaluator.expression(), first);
    }
    if (in.peek().is(",")) in.take();
    if (!in.peek().is("}"))
        fail(in.peek(), in.peek().kind == TokenKind::end
                            ? "unbalanced braces: \"{\" at line " + std::to_string(open.line) + " is never closed"
                            : "more than one value in the braces around an element of " + name);
    in.take();
    return at + 1;  // put() has counted it in the extent
}

// The items of the object at `level` that starts at `start`, after its "{" (or, for
// a pasted list without braces, up to the end of the file). Returns where it ends.
std::uint64_t Initializer::list_items(std::size_t level, std::uint64_t start, const Token& open) {
    if (level == depth) return braced_element(start, open);
    const bool to_end = open.kind == TokenKind::end;
    const std::uint64_t limit = span[level] == unbounded ? unbounded : start + span[level];
    const auto check_room = [&](std::uint64_t at, const Token& where) {
        if (at >= limit)
            fail(where, level == 0 ? "more values than the " + std::to_string(layout.dims[0]) + " elements of " + name
                                   : "more values than the " + std::to_string(layout.dims[level]) +
                                         " elements of a row of " + name);
    };
    std::uint64_t at = start;
    for (;;) {
        const Token& next = in.peek();
        const std::uint64_t line = next.line;
        if (next.kind == TokenKind::number) {  // the usual value, a constant alone
            check_room(at, next);
            const Token number = in.take();
            const Value value = number_value(number, in.shown(), int_bytes);
            put(at++, in.peek().is(",") || in.peek().is("}") ? value : evaluator.expression_after(value), number);
            if (fast_lane) at = usual_values(at, limit);
        } else if (next.is("}") || next.kind == TokenKind::end) {
            if (to_end && next.is("}")) fail(next, "unbalanced braces: \"}\" without \"{\"");
            if (!to_end && next.kind == TokenKind::end)
                fail(next, "unbalanced braces: \"{\" at line " + std::to_string(open.line) + " is never closed");
            if (!to_end) in.take();
            return span[level] == unbounded ? at : start + span[level];
        } else if (next.is("[") || next.is(".")) {
            fail(next, "designated initializer in " + name + ": the reader takes the values in order");
        } else if (next.is("{")) {
            if (layout.pasted)
                fail(next,
                     "nested braces in a list without its declaration: the size of its rows is unknown; give "
                     "the declaration with it");
            check_room(at, next);
            std::size_t part = level + 1;
            while ((at - start) % span[part] != 0) ++part;
            const Token brace = in.take();
            at = list_items(part, at, brace);
        } else if (next.kind == TokenKind::string && level + 1 == depth && at == start) {
            // The list is the char array: the string is all of it.
            at = string_items(at, span[level]);
            if (in.peek().is(",")) in.take();
            if (!(to_end ? in.peek().kind == TokenKind::end : in.peek().is("}")))
                fail(in.peek(), "more values than the string's characters in " + name);
            continue;
        } else if (next.kind == TokenKind::string && level + 1 < depth && (at - start) % span[depth - 1] == 0) {
            check_room(at, next);
            at = string_items(at, layout.dims[depth - 1]);
        } else {
            check_room(at, next);
            const Token first = next;  // for the message's line: `next` moves on with the expression
            put(at++, evaluator.expression(), first);
            if (fast_lane) at = usual_values(at, limit);  // after V(1) of #define V(x) (x), say
        }
        if (at > extent) extent = at;
        if (extent > most_elements) too_large(line);
        after_item(open, to_end);
    }
}

void Initializer::read() {
    const Token& first = in.peek();
    if (layout.opened != nullptr) {
        list_items(0, 0, *layout.opened);
    } else if (first.is("{")) {
        const Token brace = in.take();
        list_items(0, 0, brace);
    } else if (layout.pasted) {
        list_items(0, 0, Token{});
    } else if (first.kind == TokenKind::string && depth == 1) {
        string_items(0, span[0]);
    } else {
        fail(first, "the initializer of " + name + " is not a braced list: found " + quoted(first.text()));
    }
    std::uint64_t size = span[0];
    if (size == unbounded) size = depth == 1 ? extent : (extent + span[1] - 1) / span[1] * span[1];
    pad_to(size);
}

}  // namespace

void read_initializer(Preprocessor& in, const TypeNames& types, const Layout& layout, ByteList& list) {
    Initializer(in, types, layout, list).read();
}
