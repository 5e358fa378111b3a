// C source: one array of the file, laid out as a compiler for AVR lays it out.
//
// The file is read whole and walked declaration by declaration, function bodies
// statement by statement. Every array of integers that has an initializer is
// counted, and the chosen one (--array, or the only one) is read; --array NAME.MEMBER
// reads an array member of a structure's initializer. A file that starts with a
// value or a "{" is a list pasted without its declaration, in rows or not.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>

#include "constant.hpp"
#include "declaration.hpp"
#include "file_io.hpp"
#include "flash.hpp"
#include "hexroll.hpp"
#include "initializer.hpp"
#include "reader.hpp"
#include "readers.hpp"
#include "text.hpp"

namespace {

// The largest dimension taken: more than any AVR's memory, so that the product of the
// dimensions cannot overflow before it is checked against the limit in bytes.
constexpr std::uint64_t largest_dimension = largest_declared_array;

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

}  // namespace

void nest(const Token& token, int& depth) {
    if (token.is("(") || token.is("[")) ++depth;
    if ((token.is(")") || token.is("]")) && depth > 0) --depth;
}

bool is_aggregate(const std::vector<Token>& head) {
    return std::any_of(head.begin(), head.end(), [](const Token& word) {
        return word.is_word("struct") || word.is_word("union") || word.is_word("enum") || word.is_word("class");
    });
}

std::string limit_words(const ReadOptions& options, std::uint64_t most) {
    if (options.memory == nullptr)
        return "hexroll takes an array of at most 16 MiB (" + with_thousands(most) + " bytes) from a declaration";
    return std::string(options.memory->attribute) + " holds at most " + with_thousands(most) + " bytes";
}

std::uint64_t most_bytes(const ReadOptions& options) {
    return options.memory != nullptr ? options.memory->most : largest_declared_array;
}

void CReader::pasted() {
    Layout layout{{0},
                  {options.element_size == 0 ? 1 : options.element_size, false, false},
                  options.big_endian,
                  true,
                  "the list",
                  "",
                  ~std::uint64_t{0},
                  ""};
    layout.type = std::to_string(layout.element.bytes) + "-byte elements";
    in.start_reading(layout.name, 0, 0);
    if (!in.peek().is("{")) {
        read_initializer(in, types, layout, list);
    } else {
        // Rows, {1, 2}, {3, 4}, or all of them in one pair of braces as pasted from
        // "= " to ";": flattened in order when all hold as many values, since the row's
        // size is then plain. Kept: the first row, the first longest, and the first that
        // differs from the first, which is the first short one unless the first row is.
        const Token open = in.take();
        const bool outer = in.peek().is("{");
        struct Row {
            std::uint64_t number = 0, values = 0, line = 0;
        };
        Row first;
        Row longest;
        Row other;
        for (std::uint64_t number = 1;; ++number) {
            const std::size_t before = list.size();
            const std::uint64_t line = number == 1 && !outer ? open.line : in.peek().line;
            layout.opened = number == 1 && !outer ? &open : nullptr;
            read_initializer(in, types, layout, list);
            const Row row{number, (list.size() - before) / layout.element.bytes, line};
            if (number == 1) first = row;
            if (row.values > longest.values || number == 1) longest = row;
            if (row.values != first.values && other.number == 0) other = row;
            if (!in.peek().is(",")) break;
            in.take();
            if (in.peek().kind == TokenKind::end || (outer && in.peek().is("}"))) break;
            if (!in.peek().is("{"))
                c_error(shown, in.peek().line,
                        "expected a row \"{\" after the list's rows, found " + quoted(in.peek().text()));
        }
        if (outer && !in.peek().is("}")) {
            if (in.peek().kind == TokenKind::end) never_closed(open, in.peek());
            c_error(shown, in.peek().line,
                    "expected \",\" or \"}\" after a row of the list, found " + quoted(in.peek().text()));
        }
        if (outer) in.take();
        if (other.number != 0) {
            const Row& shorter = first.values < longest.values ? first : other;
            const auto count = [](std::uint64_t n) { return with_thousands(n) + (n == 1 ? " value" : " values"); };
            c_error(shown, shorter.line,
                    "row " + with_thousands(shorter.number) + " of the list holds " + count(shorter.values) + ", row " +
                        with_thousands(longest.number) + " holds " + count(longest.values) +
                        ": with rows of different lengths the padding is unknown; give the declaration with it");
        }
    }
    if (in.peek().is(";")) in.take();
    if (in.peek().kind != TokenKind::end)
        c_error(shown, in.peek().line, "unexpected " + quoted(in.peek().text()) + " after the list's values");
}

// Undefined names that decide the chosen array come before any refusal after them,
// which reading them as undefined may have caused; the choice of array before both.
void CReader::read() {
    const bool list_alone = starts_value(in.peek());
    try {
        if (list_alone) {
            pasted();
        } else {
            read_file();
        }
    } catch (const std::invalid_argument&) {
        in.refuse_noted();
        throw;
    }
    if (list_alone) return in.refuse_noted();
    finish();
}

void CReader::read_file() {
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
            if (in.peek().is("{")) {  // a bare "extern {" too, which compilers refuse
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
}

// A declaration's tokens are held until its ";": a bound keeps text that never ends
// one (NUL bytes, say) from growing the memory without end.
void CReader::push(std::vector<Token>& head, const Token& token) const {
    if (head.size() >= most_tokens) too_long(head);
    head.push_back(token);
}

// The words that every further declarator of a declaration takes again.
void CReader::check_shared(const std::vector<Token>& words, const Token& after) const {
    if (words.size() > 256) c_error(shown, after.line, "a declaration with more than 256 words before its first name");
}

// A declaration's declarators and a structure's members: `count` of them so far, which
// took `words` in all, each costing the shared words again.
void CReader::check_count(std::size_t count, std::size_t words, const Token& after, const char* whole,
                          const char* parts) const {
    const std::string what = std::string("a ") + whole;
    if (count >= most_tokens)
        c_error(
            shown, after.line,
            what + " of more than " + with_thousands(most_tokens) + " " + parts + ": not C that the reader can follow");
    if (words > most_declared_words)
        c_error(shown, after.line,
                what + " whose " + parts + " take more than " + with_thousands(most_declared_words) +
                    " words in all, with the words they share: not C that the reader can follow");
}

void CReader::too_long(const std::vector<Token>& head) const {
    c_error(shown, head.front().line,
            "a declaration of more than " + with_thousands(most_tokens) +
                " tokens without \";\": not C that the reader can follow");
}

// One declaration, from its first word to its ";" (or a function's body).
void CReader::declaration(std::vector<Token> head) {
    struct Deeper {
        int& depth;
        ~Deeper() { --depth; }
    } deeper{++declaration_depth};
    if (declaration_depth > deepest_declarations)
        c_error(shown, head.empty() ? in.peek().line : head.front().line,
                "declarations inside function bodies nested more than " + std::to_string(deepest_declarations) +
                    " deep: not C that the reader can follow");
    events_before = in.undecided_events();
    int depth = 0;       // of "(" and "["
    SharedMembers body;  // of a structure defined in the declaration
    // The words that the first declarator's type takes, which every further one shares
    // (a few in C: more would make each declarator cost the whole list again).
    std::optional<std::vector<Token>> shared;
    std::size_t declarators = 0;  // after the first
    std::size_t words = 0;        // that the declarators took in all
    for (;;) {
        const Token& next = in.peek();
        if (next.kind == TokenKind::end) return;
        if (depth == 0 && (next.is(";") || next.is(",") || next.is("="))) {
            const Token after = in.take();
            words += head.size();
            check_count(declarators, words, after, "declaration", "declarators");
            std::vector<Token> own_shared = declarator(head, after.is("="), body);
            if (!shared) {
                shared = std::move(own_shared);
                check_shared(*shared, after);
            }
            if (after.is(";")) return;
            if (after.is("=")) {  // the initializer was read or skipped up to its "," or ";"
                if (!in.peek().is(",")) {
                    if (in.peek().is(";")) in.take();
                    return;
                }
                in.take();
            }
            ++declarators;
            head = *shared;
            continue;
        }
        if (depth == 0 && next.is("{")) {
            if (!is_aggregate(head)) return function_body();
            if (std::any_of(head.begin(), head.end(), [](const Token& word) { return word.is_word("enum"); })) {
                enum_body();  // enum NAME {...} with declarators after it, as a structure has
                continue;
            }
            body = std::make_shared<const Members>(structure_body());  // struct NAME {...} with declarators after it
            // Known by its tag for later declarations: struct glyph {...}; struct glyph g = ...
            for (std::size_t i = 0; i + 1 < head.size(); ++i)
                if ((head[i].is_word("struct") || head[i].is_word("union")) &&
                    head[i + 1].kind == TokenKind::identifier)
                    structures[std::string(head[i].text()) + " " + std::string(head[i + 1].text())] = body;
            continue;
        }
        if (depth == 0 && next.is("}")) return;
        nest(next, depth);
        push(head, in.take());
    }
}

// One declarator, and its initializer after the "=" if `initialized`. Returns the
// words that a further declarator of the declaration shares. `body` holds the members
// of a structure that the declaration defines.
std::vector<Token> CReader::declarator(const std::vector<Token>& head, bool initialized, const SharedMembers& body) {
    head_taint = deciding_taint(head);
    // A table wrapped in a macro that nothing defines, FLASH(table)[] = {...}: its
    // declaration is that macro's.
    if (initialized && std::any_of(head.begin(), head.end(), [](const Token& t) { return t.is("["); })) {
        const Token* call = undefined_call(head, in);
        const std::string_view chosen = std::string_view(options.array).substr(0, options.array.find('.'));
        const bool may_be_chosen =
            chosen.empty() || std::any_of(head.begin(), head.end(), [&](const Token& t) { return t.text() == chosen; });
        if (call != nullptr && may_be_chosen)
            c_error(
                shown, call->line,
                undefined_macro(call->text(), count_arguments(head, static_cast<std::size_t>(call - head.data()) + 1)));
    } else if (initialized && hiding.line == 0) {
        // GLCDFONTDECL(font) = {...}: a macro that holds the whole declarator, whose
        // type the file does not show; refused if no array is found.
        if (const Token* call = undefined_call(head, in)) {
            const std::size_t open = static_cast<std::size_t>(call - head.data()) + 1;
            hiding.name = std::string(call->text());
            hiding.line = call->line;
            hiding.params = macro_parameters(count_arguments(head, open));
            const std::string_view chosen = std::string_view(options.array).substr(0, options.array.find('.'));
            hiding.names_chosen = std::any_of(head.begin() + static_cast<std::ptrdiff_t>(open), head.end(),
                                              [&](const Token& t) { return t.text() == chosen; });
        }
    }
    Declarator declared = analyse(head);
    ElementType type = types.element_type(declared.specifiers);
    if (type.kind == ElementKind::aggregate && body != nullptr) structures[type.name] = body;
    if (declared.is_typedef && !declared.short_name.empty()) {
        if (head_taint != 0) type.taint = head_taint;
        if (declared.is_array) type.dims = dimensions(declared, type);
        types.add_typedef(declared.short_name, type);
    }
    // Arrays are kept for sizeof, with their dimensions' tokens: unless those are more
    // than a real dimension has, which would make the memory a multiple of the text.
    const std::size_t dimension_tokens =
        std::accumulate(declared.dims.begin(), declared.dims.end(), std::size_t{0},
                        [](std::size_t count, const std::vector<Token>& tokens) { return count + tokens.size(); });
    DeclaredArray* known = nullptr;
    if (declared.is_array && !declared.is_typedef && !declared.short_name.empty() && dimension_tokens <= 256)
        known = &types.add_array(declared.short_name, type, declared.dims);
    if (initialized) {
        const auto fields = structures.find(type.name);
        if (declared.is_array && !declared.is_typedef) {
            array(declared, type, known);
        } else if (type.kind == ElementKind::aggregate && fields != structures.end() && !declared.is_typedef &&
                   !declared.short_name.empty()) {
            structure(declared, *fields->second);
        } else {
            pointer_to_taken(declared);
            skip_initializer();
        }
    }
    return std::move(declared.shared);
}

// hexroll's own output, read back: "char __hugeflash *packed = packed_;" names the
// array, so that a round trip gives the same file (-n, where given, names it instead).
void CReader::pointer_to_taken(const Declarator& declared) {
    bool pointer = false;
    for (const Token& word : declared.specifiers) pointer = pointer || word.is("*");
    if (!pointer || !in.peek().is_word(taken_name.c_str())) return;
    in.take();
    if (in.peek().is(";") || in.peek().is(",")) origin.array_name = declared.short_name;
}

void CReader::array(const Declarator& declared, const ElementType& type, DeclaredArray* known) {
    const bool named = options.array == declared.name || options.array == declared.short_name;
    const bool wanted = options.array.empty() || named;
    const std::string name = quoted(declared.name);
    const std::string_view chosen = options.array;
    const bool member_named =
        chosen.rfind('.') != std::string_view::npos && (chosen.substr(0, chosen.rfind('.')) == declared.name ||
                                                        chosen.substr(0, chosen.rfind('.')) == declared.short_name);
    if (type.kind != ElementKind::integer && type.kind != ElementKind::unknown) {
        others.add(declared.name, declared.line);
        if ((named || member_named) && type.kind == ElementKind::aggregate)
            c_error(shown, declared.line,
                    "array " + name + " is an array of structures, of type " + quoted(type.name) +
                        ", not of integers; " + option_word("array") + " NAME.MEMBER takes a member of one structure");
        if (named) c_error(shown, declared.line, "array " + name + " holds " + kind_words(type) + ", not integers");
        return skip_initializer();
    }
    if (wanted && known != nullptr && known->defined_at != 0)
        c_error(shown, declared.line,
                name + " is defined again (first at line " + std::to_string(known->defined_at) +
                    "), as in the branches of an #if: " + preprocess_first);
    if (known != nullptr && known->defined_at == 0) known->defined_at = declared.line;
    arrays.add(declared.name, declared.line);
    if (member_named && type.kind == ElementKind::unknown)
        c_error(shown, declared.line,
                "array " + name + " of " + quoted(type.name) + " is an array of structures, not one structure; " +
                    option_word("array") + " NAME.MEMBER takes a member of one structure");
    if (member_named)
        c_error(shown, declared.line,
                "array " + name + " holds integers, not structures: choose it with " + option_word("array") + " " +
                    unquoted(declared.name));
    if (!wanted || taken) return count_initializer(known);
    if (type.kind == ElementKind::unknown && options.element_size == 0) {
        if (declared.dims.size() == 1 && in.peek().is("{")) {
            in.take();
            if (in.peek().is("{"))
                c_error(shown, declared.line,
                        "array " + name + " of " + quoted(type.name) +
                            " is an array of structures, as its braced elements show, not of integers");
        }
        c_error(
            shown, declared.line,
            "unknown element type " + quoted(type.name) + ": give its size with " + option_word("element-size") + " N");
    }
    take_array(declared, type, dimensions(declared, type));
    if (known != nullptr && !declared.dims.empty() && declared.dims[0].empty()) {  // sized by its values
        const std::vector<std::uint64_t> dims = dimensions(declared, type);
        std::uint64_t row = options.element_size != 0 ? options.element_size : type.scalar.bytes;
        for (std::size_t k = 1; k < dims.size(); ++k) row *= dims[k];
        known->first = list.size() / row;
    }
}

void CReader::take_array(const Declarator& declared, const ElementType& type, std::vector<std::uint64_t> dims,
                         bool member) {
    Layout layout{std::move(dims), type.scalar, options.big_endian, false, declared.name, type.name, 0, ""};
    if (options.element_size != 0) {
        layout.element = {options.element_size, true, false};
        layout.type = std::to_string(options.element_size) + "-byte elements";
    }
    // The size known from the declaration is checked before a value is read; rows
    // that an unsized first dimension counts are checked as they come.
    const std::uint64_t bytes = layout.element.bytes * elements(layout.dims);
    layout.most_bytes = most;
    layout.limit = limit_words(options, most);
    if (bytes > most)
        c_error(shown, declared.line,
                quoted(declared.name) + " declares " + with_thousands(bytes) + " bytes: " + layout.limit);
    check_name(declared);
    in.start_reading(declared.name, events_before,
                     head_taint != 0   ? head_taint
                     : type.taint != 0 ? type.taint
                                       : dims_taint);
    read_initializer(in, types, layout, list);
    in.stop_reading();
    if (!in.peek().is(",") && !in.peek().is(member ? "}" : ";"))
        c_error(shown, in.peek().line,
                std::string(member ? "expected \",\" or \"}\"" : "expected \";\"") + " after the initializer of " +
                    quoted(declared.name) + ", found " + quoted(in.peek().text()));
    origin.array_name = declared.short_name;
    if (type.kind == ElementKind::integer)
        origin.element_type = value_type_of(type.name, type.scalar.bytes, type.scalar.is_signed);
    taken_name = declared.name;
    taken = true;
}

// The output takes the array's name unless -n gives one: a name of other bytes than
// C's letters, digits and _ (UTF-8, say) is refused here, where it is shown escaped.
void CReader::check_name(const Declarator& declared) const {
    if (options.name_given) return;
    for (const char c : declared.short_name)
        if (static_cast<unsigned char>(c) >= 0x80)
            c_error(shown, declared.line,
                    "cannot name the array " + quoted(declared.short_name) +
                        ": a name is a C identifier (letters, digits and _, not starting with a digit); name it "
                        "with -n NAME");
}

// The dimensions: the declarator's, then a typedef's. Only the first may be "[]".
std::vector<std::uint64_t> CReader::dimensions(const Declarator& declared, const ElementType& type) {
    std::vector<std::uint64_t> dims;
    dims_taint = 0;
    for (const std::vector<Token>& tokens : declared.dims) {
        if (tokens.empty()) {
            if (!dims.empty() || declared.is_typedef)
                c_error(shown, declared.line, quoted(declared.name) + " has an inner dimension without a size");
            dims.push_back(0);
            continue;
        }
        TokenList source(tokens, in);
        Evaluator evaluator(source, types);
        const Value size = evaluator.expression();
        if (dims_taint == 0) dims_taint = evaluator.taint();
        if (source.peek().kind != TokenKind::end)
            c_error(shown, source.peek().line,
                    "unexpected " + quoted(source.peek().text()) + " in a dimension of " + quoted(declared.name));
        if (size.negative() || size.bits == 0 || size.bits > largest_dimension)
            c_error(shown, declared.line,
                    "a dimension of " + quoted(declared.name) + " is " + shown_value(size) + ": an array holds 1 to " +
                        std::to_string(largest_dimension) + " elements");
        dims.push_back(size.bits);
    }
    dims.insert(dims.end(), type.dims.begin(), type.dims.end());
    if (dims.size() > 16)  // each one nests the initializer's reading once more
        c_error(shown, declared.line, quoted(declared.name) + " has more than 16 dimensions");
    // Each dimension is at most 2^24, so the product, cut off past 2^32, cannot overflow;
    // the array's size in bytes is checked against the limit where it is read.
    std::uint64_t count = 1;
    for (const std::uint64_t size : dims) {
        count *= size == 0 ? 1 : size;
        if (count > std::uint64_t{1} << 32)
            c_error(
                shown, declared.line,
                quoted(declared.name) + " declares more than 4,294,967,296 elements: " + limit_words(options, most));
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
        nest(next, depth);
        in.take();
    }
}

// An initializer that is not read, counted where it sizes a [] dimension that sizeof
// may ask for. One that depends on an undefined name stays uncounted.
void CReader::count_initializer(DeclaredArray* known) {
    if (known == nullptr || known->dims.empty() || !known->dims[0].empty()) return skip_initializer();
    const std::uint64_t events = in.undecided_events();
    std::uint64_t first = 0;
    if (in.peek().kind == TokenKind::string) {
        for (first = 1; in.peek().kind == TokenKind::string && first != 0;) {
            const bool tainted = in.peek().taint != 0;
            const std::uint64_t size = string_size(in.take());
            first = size == 0 || tainted ? 0 : first + size - 1;
        }
    } else if (in.peek().is("{")) {
        first = count_items(spans(*known));
    }
    if (in.undecided_events() == events && (in.peek().is(",") || in.peek().is(";"))) known->first = first;
    skip_initializer();
}

// A string literal's size with its NUL; 0 for one that the reader does not take (a
// wide one, say), which a compiler may.
std::uint64_t CReader::string_size(const Token& token) const {
    try {
        return string_bytes(token, shown).size() + 1;
    } catch (const std::invalid_argument&) {
        return 0;
    }
}

// The elements of a row at each depth below the first of an array, from 1 up: the
// innermost's 1 first. Empty where a dimension is not one that the reader takes.
std::vector<std::uint64_t> CReader::spans(const DeclaredArray& known) const {
    std::vector<std::uint64_t> sizes;
    try {
        for (std::size_t k = 1; k < known.dims.size(); ++k) {
            TokenList source(known.dims[k], in);
            const Value size = Evaluator(source, types).expression();
            if (source.peek().kind != TokenKind::end || size.negative() || size.bits == 0 ||
                size.bits > largest_dimension)
                return {};
            sizes.push_back(size.bits);
        }
    } catch (const std::invalid_argument&) {
        return {};
    }
    sizes.insert(sizes.end(), known.type.dims.begin(), known.type.dims.end());
    std::vector<std::uint64_t> span{1};
    for (auto size = sizes.rbegin(); size != sizes.rend(); ++size)  // held at 2^32, so that no product overflows
        span.insert(span.begin(), std::min(span.front() * *size, std::uint64_t{1} << 32));
    return span;
}

// The rows that a braced initializer of an array with these spans fills, as C lays it
// out (see Initializer): a value takes an element, a braced item the largest part that
// starts where it stands, a string a row of chars. 0: one that depends on an undefined
// name, is designated, or is not laid out so.
std::uint64_t CReader::count_items(const std::vector<std::uint64_t>& span) {
    const Token open = in.take();
    std::uint64_t at = 0;
    bool item = false;  // within one
    bool counted = !span.empty();
    for (int braces = 1, depth = 0;;) {
        const Token& next = in.peek();
        if (next.kind == TokenKind::end) never_closed(open, next);
        counted = counted && next.taint == 0;
        if (braces == 1 && depth == 0 && next.is("}")) break;
        if (braces == 1 && depth == 0 && next.is(",")) {
            item = false;
        } else if (braces == 1 && depth == 0 && !item && counted && next.kind == TokenKind::string &&
                   span.size() == 1) {
            item = true;  // the string is all of a char array
            counted = at == 0;
            at = string_size(next);
        } else if (braces == 1 && depth == 0 && !item && counted) {
            item = true;
            const std::size_t row = next.is("{")                     ? 0
                                    : next.kind == TokenKind::string ? span.size() - 2
                                                                     : span.size() - 1;
            std::size_t part = row;
            while (at % span[part] != 0) ++part;
            counted = !next.is("[") && !next.is(".") && (next.kind != TokenKind::string || part == row);
            if (counted) at += span[part];
        }
        braces += next.is("{") ? 1 : next.is("}") ? -1 : 0;
        nest(next, depth);
        in.take();
    }
    in.take();
    return counted ? (at + span[0] - 1) / span[0] : 0;
}

void CReader::skip_block() {
    const Token open = in.take();
    for (int depth = 1; depth > 0;) {
        const Token token = in.take();
        if (token.kind == TokenKind::end) never_closed(open, token);
        if (token.is("{")) ++depth;
        if (token.is("}")) --depth;
    }
}

void CReader::finish() const {
    const std::string members_note = members.empty() ? ""
                                                     : "; its structures hold " + members.text() +
                                                           ": choose one with " + option_word("array") + " NAME.MEMBER";
    if (!taken) {
        in.refuse_hidden(std::string_view(options.array).substr(0, options.array.find('.')));
        if (hiding.line != 0 && (options.array.empty() || hiding.names_chosen))
            c_error(shown, hiding.line,
                    quoted(hiding.name) + " around the declaration hides the array's element type, and the file " +
                        "does not define it: give " + define_word() + " '" + unquoted(hiding.name) + "(" +
                        hiding.params + ")=" + (hiding.params == "x" ? "const uint8_t x[]" : "...") +
                        "' with the declaration it stands for, or " + preprocess_first);
    }
    if (!options.array.empty() && !taken)
        throw std::invalid_argument(
            shown + ": no array " + quoted(options.array) + " in the file; " +
            (arrays.empty() ? "it defines no arrays of integers" + members_note : "it defines " + arrays.text()));
    if (arrays.empty() && !taken)
        throw std::invalid_argument(shown + ": no array of integers with an initializer in the file" +
                                    (others.empty() ? "" : " (" + others.text() + " hold other elements)") +
                                    members_note);
    if (arrays.count > 1 && options.array.empty())
        throw std::invalid_argument(shown + ": " + with_thousands(arrays.count) + " arrays: " + arrays.text() +
                                    "; choose one with " + option_word("array") + " NAME");
    in.refuse_noted();
}

void CSigns::token(const unsigned char* text, std::size_t size) {
    const auto starts = [&](const char* word) {
        const std::size_t length = std::strlen(word);
        return size >= length && std::memcmp(text, word, length) == 0;
    };
    directive = directive || starts("#define") || starts("#include");
    const auto is_letter = [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    hinted = hinted || starts("//") || starts("/*") || (size >= 2 && text[0] == '#' && is_letter(text[1]));
    bool bracket = false;
    for (std::size_t at = 0; at < size; ++at) {
        const unsigned char c = text[at];
        declaration = declaration || (c == '{' && after_equals);
        after_equals = c == '=';
        braces = braces || c == '{' || c == '}';
        hinted = hinted || c == '{' || c == '}' || (c == '=' && after_brackets);
        after_brackets = after_brackets || (c == ']' && bracket);
        bracket = bracket || c == '[';
    }
}

namespace {

// Whether the file's start holds control characters as text has none: one in 16 of
// its first 4 KiB, and at least 8.
bool looks_binary(const char* text, std::size_t size) {
    const std::size_t sample = std::min<std::size_t>(size, 4096);
    std::size_t control = 0;
    for (std::size_t i = 0; i < sample; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        control += c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v' ? 1 : 0;
    }
    return control >= 8 && control * 16 >= sample;
}

}  // namespace

void read_c(const InputFile& in, const ReadOptions& options, Blob& blob, Warnings& warnings) {
    ByteList& list = blob.list;
    const TruncationGuard guard(in.name);  // cppcheck-suppress unreadVariable
    const InputText text(in);
    const char* begin = text.begin;
    const std::size_t size = text.size;
    if (size >= 2 && ((begin[0] == '\xff' && begin[1] == '\xfe') || (begin[0] == '\xfe' && begin[1] == '\xff')))
        c_error(in.name, 1, "the file is UTF-16 text: save it as plain text (ASCII or UTF-8)");
    // A value takes at least two characters, a digit and a comma.
    list.reserve(size / 2 + 1);
    Lexer lexer(begin, begin + size, in.name, 1, &text.joins);
    try {
        Preprocessor tokens(lexer, options.macros);
        CReader(options, list, blob.origin, tokens).read();
        for (const auto& [line, what] : tokens.redefinitions())
            note_oddity(warnings, Oddity::redefined, in.name, line, what, options.strict);
        for (const std::string& what : tokens.cut_define_values())
            note_oddity(warnings, Oddity::cut_define, in.name, 0, what, options.strict);
    } catch (const std::invalid_argument&) {
        // A binary file's bytes make no C; what the lexer says of them would mislead.
        if (looks_binary(begin, size)) refuse(in.name, 0, "binary data, not C source: read it with " + binary_word());
        throw;
    }
}
