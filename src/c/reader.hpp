// The C reader's walk over a file's declarations, shared by its files: reader.cpp
// (declarations, arrays, the file's end), structure.cpp (structures and their array
// members), function.cpp (function bodies). The rest of the tool sees only read_c.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "declaration.hpp"
#include "hexroll.hpp"
#include "preprocessor.hpp"
#include "types.hpp"

// The tokens of one declaration held at most, until its ";".
constexpr std::size_t most_tokens = 1 << 16;
// The words that a declaration's declarators (or a structure's members) take in all,
// counting the shared ones once for each: each costs its words again.
constexpr std::size_t most_declared_words = most_tokens * 16;

// Declarations inside function bodies inside declarations: each level takes the stack
// once more. C nests functions not at all, GNU C a few deep.
constexpr int deepest_declarations = 64;

// A message lists this many names of arrays, then how many more there are.
constexpr std::size_t names_shown = 32;

struct Found {
    std::string name;
    std::uint64_t line;
};

// Names found, the first few kept for messages, all counted.
struct FoundNames {
    std::vector<Found> first;
    std::uint64_t count = 0;
    void add(const std::string& name, std::uint64_t line) {
        if (++count <= names_shown) first.push_back({name, line});
    }
    bool empty() const { return count == 0; }
    // "a, b, c", escaped, cut after the first few: "..., a31 ... and 159,968 more".
    std::string text() const {
        std::string names;
        for (const Found& found : first) names += (names.empty() ? "" : ", ") + unquoted(found.name);
        if (count > first.size()) names += " ... and " + with_thousands(count - first.size()) + " more";
        return names;
    }
};

// A member of a structure, as its definition declares it.
struct Member {
    Declarator declared;
    ElementType type;
};
using Members = std::vector<Member>;
using SharedMembers = std::shared_ptr<const Members>;  // one copy for every name of the type

// Counts the "(" and "[" still open at `token`.
void nest(const Token& token, int& depth);
// Whether a declaration's words define or name a struct, union, enum or class.
bool is_aggregate(const std::vector<Token>& head);
// The limit an array's size in bytes is checked against, as a message ends with it.
std::string limit_words(const ReadOptions& options, std::uint64_t most);
std::uint64_t most_bytes(const ReadOptions& options);

class CReader {
  public:
    CReader(const ReadOptions& options, ByteList& list, Origin& origin, Preprocessor& in)
        : options(options),
          list(list),
          origin(origin),
          in(in),
          shown(in.shown()),
          most(most_bytes(options)),
          types(options.int_size) {}
    void read();

  private:
    const ReadOptions& options;
    ByteList& list;
    Origin& origin;
    Preprocessor& in;
    const std::string& shown;
    const std::uint64_t most;  // bytes an array may take
    TypeNames types;
    FoundNames arrays;   // of integers (or of a type to be sized), with initializers
    FoundNames others;   // of anything else, with initializers
    FoundNames members;  // arrays of integers in structures with initializers: "image.pixels"
    std::map<std::string, SharedMembers, std::less<>> structures;  // by type name: "struct glyph"
    bool taken = false;
    std::string taken_name;                  // the chosen array as declared
    std::vector<std::uint64_t> open_blocks;  // the lines of extern "C" { and namespace { still open
    std::uint64_t events_before = 0;         // the preprocessor's undecided conditionals before this declaration
    std::uint16_t head_taint = 0;            // the undecided conditional this declarator depends on
    int declaration_depth = 0;               // of the declarations being read, one inside another
    std::uint16_t dims_taint = 0;            // and its dimensions' values (an enum constant's)
    // The first initialized declaration whose declarator is a call of a macro that
    // nothing defines, GLCDFONTDECL(font) = {...}: the macro, the parameters its -D
    // takes, and whether the call names the --array chosen.
    struct {
        std::string name;
        std::string params;
        std::uint64_t line = 0;
        bool names_chosen = false;
    } hiding;

    void read_file();
    void pasted();
    void declaration(std::vector<Token> head);
    std::vector<Token> declarator(const std::vector<Token>& head, bool initialized, const SharedMembers& body);
    void array(const Declarator& declared, const ElementType& type, DeclaredArray* known);
    void take_array(const Declarator& declared, const ElementType& type, std::vector<std::uint64_t> dims,
                    bool member = false);
    void structure(const Declarator& declared, const Members& fields);
    void take_member(const Declarator& declared, const Members& fields, std::string_view chosen);
    std::vector<std::uint64_t> dimensions(const Declarator& declared, const ElementType& type);
    Members structure_body();
    void enum_body();
    void function_body();
    void pointer_to_taken(const Declarator& declared);
    void check_name(const Declarator& declared) const;
    void push(std::vector<Token>& head, const Token& token) const;
    [[noreturn]] void too_long(const std::vector<Token>& head) const;
    void check_shared(const std::vector<Token>& words, const Token& after) const;
    void check_count(std::size_t count, std::size_t words, const Token& after, const char* whole,
                     const char* parts) const;
    void skip_initializer();
    void count_initializer(DeclaredArray* known);
    std::vector<std::uint64_t> spans(const DeclaredArray& known) const;
    std::uint64_t count_items(const std::vector<std::uint64_t>& span);
    std::uint64_t string_size(const Token& token) const;
    void skip_block();
    [[noreturn]] void never_closed(const Token& open, const Token& at) const {
        c_error(shown, at.line, "unbalanced braces: \"{\" at line " + std::to_string(open.line) + " is never closed");
    }
    void finish() const;
};
