// C source: one array of the file, laid out as a compiler for AVR lays it out.
//
// The file is read whole and walked declaration by declaration. Function bodies and
// structure definitions are skipped; every array of integers that has an initializer
// is counted, and the chosen one (--array, or the only one) is read. A file that
// starts with a value or a "{" is a list pasted without its declaration.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "constant.hpp"
#include "declaration.hpp"
#include "file_io.hpp"
#include "hexroll.hpp"
#include "initializer.hpp"

namespace {

// The largest declared size taken: more than any AVR's memory, so a typo in a
// dimension is refused rather than padded to gigabytes.
constexpr std::uint64_t largest_array = std::uint64_t{1} << 24;

struct Found {
    std::string name;
    std::uint64_t line;
};

std::string names_of(const std::vector<Found>& arrays) {
    std::string names;
    for (const Found& array : arrays) names += (names.empty() ? "" : ", ") + array.name;
    return names;
}

bool starts_value(const Token& token) {
    if (token.kind == TokenKind::number || token.kind == TokenKind::character || token.kind == TokenKind::string)
        return true;
    if (token.kind == TokenKind::identifier) {
        const std::string_view word = token.text();
        return word == "true" || word == "false" ||
               (word.size() >= 2 && word[0] == 'B' && word.find_first_not_of("01", 1) == std::string_view::npos);
    }
    return token.is("{") || token.is("-") || token.is("+") || token.is("~") || token.is("(") || token.is("!");
}

class CReader {
  public:
    CReader(const Settings& settings, ByteList& list, Origin& origin, Preprocessor& in)
        : settings(settings), list(list), origin(origin), in(in), shown(in.shown()) {}
    void read();

  private:
    const Settings& settings;
    ByteList& list;
    Origin& origin;
    Preprocessor& in;
    const std::string& shown;
    TypeNames types;
    std::vector<Found> arrays;  // of integers (or of a type to be sized), with initializers
    std::vector<Found> others;  // of anything else, with initializers
    bool taken = false;
    std::vector<std::uint64_t> open_blocks;  // the lines of extern "C" { and namespace { still open

    void declaration(std::vector<Token> head);
    std::vector<Token> declarator(const std::vector<Token>& head, bool initialized);
    void array(const Declarator& declared, const ElementType& type);
    void take_array(const Declarator& declared, const ElementType& type, std::vector<std::uint64_t> dims);
    std::vector<std::uint64_t> dimensions(const Declarator& declared, const ElementType& type);
    void skip_initializer();
    void skip_block();
    void finish() const;
};

void CReader::read() {
    if (starts_value(in.peek())) {  // a pasted list
        Layout layout{{0},
                      {settings.element_size == 0 ? 1 : settings.element_size, false, false},
                      settings.big_endian,
                      true,
                      "the list",
                      ""};
        layout.type = std::to_string(layout.element.bytes) + "-byte elements";
        read_initializer(in, types, layout, list);
        if (in.peek().is(";")) in.take();
        if (in.peek().kind != TokenKind::end)
            c_error(shown, in.peek().line, "unexpected " + quoted(in.peek().text()) + " after the list's values");
        return;
    }
    while (in.peek().kind != TokenKind::end) {
        const Token& next = in.peek();
        if (next.is(";")) {
            in.take();
        } else if (next.is("}")) {
            if (open_blocks.empty()) c_error(shown, next.line, "unbalanced braces: \"}\" without \"{\"");
            open_blocks.pop_back();
            in.take();
        } else if (next.is_word("extern") || next.is_word("namespace")) {
            // extern "C" { and namespace NAME { hold declarations like the file's own.
            std::vector<Token> head{in.take()};
            while (in.peek().kind == TokenKind::string ||
                   (head[0].is_word("namespace") && in.peek().kind == TokenKind::identifier))
                head.push_back(in.take());
            if (in.peek().is("{") && (head.size() > 1 || head[0].is_word("namespace"))) {
                open_blocks.push_back(in.take().line);
            } else {
                declaration(head);
            }
        } else {
            declaration({});
        }
    }
    if (!open_blocks.empty())
        c_error(shown, in.peek().line,
                "unbalanced braces: \"{\" at line " + std::to_string(open_blocks.back()) + " is never closed");
    finish();
}

// One declaration, from its first word to its ";" (or a function's body).
void CReader::declaration(std::vector<Token> head) {
    int depth = 0;  // of "(" and "["
    for (;;) {
        const Token& next = in.peek();
        if (next.kind == TokenKind::end) return;
        if (depth == 0 && (next.is(";") || next.is(",") || next.is("="))) {
            const Token after = in.take();
            std::vector<Token> shared = declarator(head, after.is("="));
            if (after.is(";")) return;
            if (after.is("=")) {  // the initializer was read or skipped up to its "," or ";"
                if (!in.peek().is(",")) {
                    if (in.peek().is(";")) in.take();
                    return;
                }
                in.take();
            }
            head = std::move(shared);
            continue;
        }
        if (depth == 0 && next.is("{")) {
            skip_block();
            bool aggregate = false;
            for (const Token& word : head)
                aggregate = aggregate || word.is_word("struct") || word.is_word("union") || word.is_word("enum") ||
                            word.is_word("class");
            if (!aggregate) return;  // a function's body
            continue;                // struct NAME {...} with declarators after it
        }
        if (depth == 0 && next.is("}")) return;
        if (next.is("(") || next.is("[")) ++depth;
        if ((next.is(")") || next.is("]")) && depth > 0) --depth;
        head.push_back(in.take());
    }
}

// One declarator, and its initializer after the "=" if `initialized`. Returns the
// words that a further declarator of the declaration shares.
std::vector<Token> CReader::declarator(const std::vector<Token>& head, bool initialized) {
    Declarator declared = analyse(head);
    ElementType type = types.element_type(declared.specifiers);
    if (declared.is_typedef && !declared.short_name.empty()) {
        if (declared.is_array) type.dims = dimensions(declared, type);
        types.add_typedef(declared.short_name, type);
    }
    if (initialized) {
        if (declared.is_array && !declared.is_typedef) {
            array(declared, type);
        } else {
            skip_initializer();
        }
    }
    return std::move(declared.shared);
}

void CReader::array(const Declarator& declared, const ElementType& type) {
    const bool named = settings.array == declared.name || settings.array == declared.short_name;
    const bool wanted = settings.array.empty() || named;
    if (type.kind != ElementKind::integer && type.kind != ElementKind::unknown) {
        others.push_back({declared.name, declared.line});
        if (named)
            c_error(shown, declared.line,
                    "array \"" + declared.name + "\" holds " + kind_words(type) + ", not integers");
        return skip_initializer();
    }
    for (const Found& earlier : arrays)
        if (wanted && earlier.name == declared.name)
            c_error(shown, declared.line,
                    "\"" + declared.name + "\" is defined again (first at line " + std::to_string(earlier.line) +
                        "), as in the branches of an #if: " + preprocess_first);
    arrays.push_back({declared.name, declared.line});
    if (!wanted || taken) return skip_initializer();
    if (type.kind == ElementKind::unknown && settings.element_size == 0)
        c_error(shown, declared.line,
                "unknown element type \"" + type.name + "\": give its size with " + option_word("element-size") + " N");
    take_array(declared, type, dimensions(declared, type));
}

void CReader::take_array(const Declarator& declared, const ElementType& type, std::vector<std::uint64_t> dims) {
    Layout layout{std::move(dims), type.scalar, settings.big_endian, false, declared.name, type.name};
    if (settings.element_size != 0) {
        layout.element = {settings.element_size, true, false};
        layout.type = std::to_string(settings.element_size) + "-byte elements";
    }
    in.reading = &declared.name;
    read_initializer(in, types, layout, list);
    in.reading = nullptr;
    if (!in.peek().is(";") && !in.peek().is(","))
        c_error(shown, in.peek().line,
                "expected \";\" after the initializer of \"" + declared.name + "\", found " + quoted(in.peek().text()));
    origin.array_name = declared.short_name;
    taken = true;
}

// The dimensions: the declarator's, then a typedef's. Only the first may be "[]".
std::vector<std::uint64_t> CReader::dimensions(const Declarator& declared, const ElementType& type) {
    std::vector<std::uint64_t> dims;
    std::uint64_t elements = 1;
    for (const std::vector<Token>& tokens : declared.dims) {
        if (tokens.empty()) {
            if (!dims.empty() || declared.is_typedef)
                c_error(shown, declared.line, "\"" + declared.name + "\" has an inner dimension without a size");
            dims.push_back(0);
            continue;
        }
        TokenList source(tokens, in);
        const Value size = Evaluator(source, types).expression();
        if (source.peek().kind != TokenKind::end)
            c_error(shown, source.peek().line,
                    "unexpected " + quoted(source.peek().text()) + " in a dimension of \"" + declared.name + "\"");
        if (size.negative() || size.bits == 0 || size.bits > largest_array)
            c_error(shown, declared.line,
                    "a dimension of \"" + declared.name + "\" is " + shown_value(size) + ": an array holds 1 to " +
                        std::to_string(largest_array) + " elements");
        dims.push_back(size.bits);
    }
    dims.insert(dims.end(), type.dims.begin(), type.dims.end());
    if (dims.size() > 16)  // each one nests the initializer's reading once more
        c_error(shown, declared.line, "\"" + declared.name + "\" has more than 16 dimensions");
    for (const std::uint64_t size : dims) {
        elements *= size == 0 ? 1 : size;
        if (elements > largest_array)
            c_error(shown, declared.line,
                    "\"" + declared.name + "\" declares more than " + std::to_string(largest_array) + " elements");
    }
    return dims;
}

// An initializer that is not read: up to its "," or ";".
void CReader::skip_initializer() {
    int depth = 0;
    for (;;) {
        const Token& next = in.peek();
        if (next.kind == TokenKind::end) return;
        if (depth == 0 && (next.is(",") || next.is(";") || next.is("}"))) return;
        if (next.is("{")) {
            skip_block();
            continue;
        }
        if (next.is("(") || next.is("[")) ++depth;
        if ((next.is(")") || next.is("]")) && depth > 0) --depth;
        in.take();
    }
}

void CReader::skip_block() {
    const Token open = in.take();
    for (int depth = 1; depth > 0;) {
        const Token token = in.take();
        if (token.kind == TokenKind::end)
            c_error(shown, token.line,
                    "unbalanced braces: \"{\" at line " + std::to_string(open.line) + " is never closed");
        if (token.is("{")) ++depth;
        if (token.is("}")) --depth;
    }
}

void CReader::finish() const {
    if (!settings.array.empty() && !taken)
        throw std::invalid_argument(
            shown + ": no array \"" + settings.array + "\" in the file; " +
            (arrays.empty() ? "it defines no arrays of integers" : "it defines " + names_of(arrays)));
    if (arrays.empty())
        throw std::invalid_argument(shown + ": no array of integers with an initializer in the file" +
                                    (others.empty() ? "" : " (" + names_of(others) + " hold other elements)"));
    if (arrays.size() > 1 && settings.array.empty())
        throw std::invalid_argument(shown + ": " + std::to_string(arrays.size()) + " arrays: " + names_of(arrays) +
                                    "; choose one with " + option_word("array") + " NAME");
}

// The whole input: a regular file is mapped where the system allows, else read.
// Spliced lines are removed, in a copy.
class InputText {
  public:
    explicit InputText(const InputFile& in) {
        if (in.size > 0 && in.size < ~std::size_t{0}) {
            mapped = file_io::map_input(in.fd, static_cast<std::size_t>(in.size));
            mapped_size = static_cast<std::size_t>(in.size);
        }
        if (mapped != nullptr && std::memchr(mapped, '\\', mapped_size) == nullptr) {
            begin = mapped;
            size = mapped_size;
            return;
        }
        if (mapped != nullptr) {
            copy.assign(mapped, mapped + mapped_size);
        } else {
            read_whole(in);
        }
        size = remove_splices(copy.data(), copy.size(), joins);
        begin = copy.data();
    }
    ~InputText() {
        if (mapped != nullptr) file_io::unmap_input(mapped, mapped_size);
    }
    InputText(const InputText&) = delete;
    InputText& operator=(const InputText&) = delete;

    const char* begin = nullptr;
    std::size_t size = 0;
    std::vector<std::size_t> joins;  // where lines were spliced

  private:
    const char* mapped = nullptr;
    std::size_t mapped_size = 0;
    std::vector<char, Unfilled<char>> copy;

    // With room for one more byte, so that a regular file's end shows in the first read.
    void read_whole(const InputFile& in) {
        std::size_t used = 0;
        for (std::size_t room = in.size > 0 ? static_cast<std::size_t>(in.size) + 1 : std::size_t{1} << 16;;
             room *= 2) {
            copy.resize(room);
            file_io::prefer_large_pages(copy.data() + used, room - used);
            used += in.read(copy.data() + used, room - used);
            if (used < room) break;
        }
        copy.resize(used);
    }
};

}  // namespace

void read_c(const Settings& settings, ByteList& list, Origin& origin) {
    const InputFile in(settings.input);
    InputText text(in);
    const char* begin = text.begin;
    const std::size_t size = text.size;
    if (size >= 2 && ((begin[0] == '\xff' && begin[1] == '\xfe') || (begin[0] == '\xfe' && begin[1] == '\xff')))
        c_error(in.name, 1, "the file is UTF-16 text: save it as plain text (ASCII or UTF-8)");
    if (size >= 3 && begin[0] == '\xef' && begin[1] == '\xbb' && begin[2] == '\xbf') {  // a UTF-8 byte order mark
        begin += 3;
        std::transform(text.joins.begin(), text.joins.end(), text.joins.begin(), [](std::size_t at) { return at - 3; });
    }
    // A value takes at least two characters, a digit and a comma.
    list.reserve(size / 2 + 1);
    Lexer lexer(begin, text.begin + size, in.name, 1, &text.joins);
    Preprocessor tokens(lexer);
    CReader(settings, list, origin, tokens).read();
}
