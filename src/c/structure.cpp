// C source: structures with initializers, and --array NAME.MEMBER, which takes an
// array member of one of them.
#include <algorithm>

#include "constant.hpp"
#include "reader.hpp"

// The members of a structure, after its "{" up to its "}".
Members CReader::structure_body() {
    const Token open = in.take();
    Members fields;
    std::vector<Token> head;
    std::size_t words = 0;  // that the members took in all
    int depth = 0;
    for (;;) {
        const Token& next = in.peek();
        if (next.kind == TokenKind::end) never_closed(open, next);
        if (depth == 0 && next.is("}")) {
            in.take();
            return fields;
        }
        if (depth == 0 && next.is("{")) {  // a structure inside: a member the reader does not read
            skip_block();
            continue;
        }
        if (depth == 0 && (next.is(";") || next.is(","))) {
            const Token after = in.take();
            const bool last = after.is(";");
            words += head.size();
            check_count(fields.size(), words, after, "structure", "members");
            Declarator declared = analyse(head);
            // "uint16_t : 4", a bit-field without a name, holds no value of the initializer.
            const auto colon = std::find_if(head.begin(), head.end(), [](const Token& t) { return t.is(":"); });
            if (colon != head.begin() && colon != head.end() && types.starts_type(*(colon - 1)))
                declared.short_name.clear();
            if (!declared.short_name.empty()) {
                // Each further member costs the shared words again: as few as at file level.
                if (!last) check_shared(declared.shared, after);
                const ElementType type = types.element_type(declared.specifiers);
                head = last ? std::vector<Token>{} : std::move(declared.shared);
                declared.specifiers = {};  // the type holds what they say
                declared.shared = {};
                fields.push_back({std::move(declared), type});
            } else {
                head.clear();
            }
            continue;
        }
        nest(next, depth);
        push(head, in.take());
    }
}

// The constants of an enum, after its "{" up to its "}": each an int, the one before
// plus 1 where no value is given. A constant depends on the undecided conditionals its
// value does, and on one met in the enum before it, which may have left out others.
void CReader::enum_body() {
    const Token open = in.take();
    const std::uint64_t events = in.undecided_events();
    const Scalar int_type{types.int_bytes(), true, false};
    const std::uint64_t int_max = (std::uint64_t{1} << (8 * int_type.bytes - 1)) - 1;
    Value value;
    std::uint16_t taint = 0;  // of the constant before
    for (bool first = true;; first = false) {
        if (in.peek().kind == TokenKind::end) never_closed(open, in.peek());
        if (in.peek().is("}")) break;
        const Token name = in.take();
        if (name.kind != TokenKind::identifier)
            c_error(shown, name.line,
                    "expected the name of an enum constant in the enum at line " + std::to_string(open.line) +
                        ", found " + quoted(name.text()));
        if (in.peek().is("=")) {
            in.take();
            Evaluator evaluator(in, types);
            value = evaluator.expression();
            taint = evaluator.taint();
        } else if (!first) {
            value = Value{value.bits + 1, 8, false};
        }
        if (name.taint != 0 && taint == 0) taint = name.taint & ~weak_taint;
        if (in.undecided_events() > events && taint == 0) taint = in.last_undecided();
        const bool outside = value.negative() ? ~value.bits > int_max : value.bits > int_max;
        const std::string shown_outside = outside ? shown_value(value) : std::string();
        value = cast(value, int_type, int_type.bytes);
        types.add_enumerator(name.text(), {value.bits, taint, shown_outside});
        if (in.peek().is(",")) {
            in.take();
        } else if (!in.peek().is("}")) {
            c_error(shown, in.peek().line,
                    "expected \",\" or \"}\" after the enum constant " + quoted(name.text()) + ", found " +
                        quoted(in.peek().text()));
        }
    }
    in.take();
}

// A structure with an initializer: --array NAME.MEMBER reads one of its arrays.
void CReader::structure(const Declarator& declared, const Members& fields) {
    std::vector<std::string> integer_arrays;
    for (const Member& field : fields)
        if (field.declared.is_array &&
            (field.type.kind == ElementKind::integer || field.type.kind == ElementKind::unknown))
            integer_arrays.push_back(field.declared.short_name);
    for (const std::string& member : integer_arrays) members.add(declared.short_name + "." + member, declared.line);
    const std::string_view chosen = options.array;
    const std::size_t dot = chosen.rfind('.');
    const std::string_view owner = dot == std::string_view::npos ? chosen : chosen.substr(0, dot);
    const bool named = owner == declared.name || owner == declared.short_name;
    if (!named || taken) return skip_initializer();
    if (dot == std::string_view::npos) {
        std::string listed;
        for (const std::string& member : integer_arrays)
            listed += (listed.empty() ? "" : ", ") + option_word("array") + " " +
                      unquoted(declared.short_name + "." + member);
        c_error(shown, declared.line,
                quoted(declared.name) + " is a structure: " +
                    (integer_arrays.empty() ? std::string("it holds no arrays of integers")
                                            : "choose one of its arrays of integers with " + listed));
    }
    take_member(declared, fields, chosen.substr(dot + 1));
}

// The chosen member's values: the members before it are skipped, one item each.
void CReader::take_member(const Declarator& declared, const Members& fields, std::string_view chosen) {
    const std::string whole = declared.name + "." + std::string(chosen);
    // The members before it decide where its values stand.
    in.start_reading(whole, events_before, head_taint);
    std::size_t index = 0;
    while (index < fields.size() && fields[index].declared.short_name != chosen) ++index;
    if (index == fields.size())
        c_error(shown, declared.line, quoted(declared.name) + " has no member " + quoted(chosen));
    const Member& field = fields[index];
    if (!field.declared.is_array) c_error(shown, declared.line, "member " + quoted(whole) + " is not an array");
    if (field.type.kind != ElementKind::integer && field.type.kind != ElementKind::unknown)
        c_error(shown, declared.line,
                "member " + quoted(whole) + " holds " + kind_words(field.type) + ", not integers");
    if (field.type.kind == ElementKind::unknown && options.element_size == 0)
        c_error(shown, declared.line,
                "unknown element type " + quoted(field.type.name) + ": give its size with " +
                    option_word("element-size") + " N");
    Declarator member = field.declared;
    member.name = whole;
    member.short_name = declared.short_name;  // the output's name
    member.line = declared.line;
    if (!in.peek().is("{"))
        c_error(
            shown, in.peek().line,
            "the initializer of " + quoted(declared.name) + " is not a braced list: found " + quoted(in.peek().text()));
    const Token open = in.take();
    for (std::size_t i = 0; i < index; ++i) {
        const Token& next = in.peek();
        if (next.is("}")) break;  // the rest of the structure, the chosen member too, is zeros
        if (next.is("."))
            c_error(shown, next.line,
                    "designated initializer in " + quoted(declared.name) + ": the reader takes the values in order");
        if (fields[i].declared.is_array && !next.is("{") && next.kind != TokenKind::string)
            c_error(shown, next.line,
                    "the values of member " + quoted(fields[i].declared.short_name) + " of " + quoted(declared.name) +
                        " are not in braces: the reader takes each array member's values in braces");
        skip_initializer();
        if (in.peek().is(",")) in.take();
    }
    if (in.peek().is("}")) {  // not given: zeros, as C fills it
        const std::vector<std::uint64_t> dims = dimensions(member, field.type);
        const std::uint64_t bytes =
            (options.element_size != 0 ? options.element_size : field.type.scalar.bytes) * elements(dims);
        if (bytes > most)
            c_error(shown, declared.line,
                    quoted(whole) + " declares " + with_thousands(bytes) + " bytes: " + limit_words(options, most));
        list.bytes.resize(list.bytes.size() + bytes, 0);
        in.stop_reading();
        origin.array_name = declared.short_name;
        taken_name = declared.name;
        taken = true;
    } else {
        if (in.peek().is("."))
            c_error(shown, in.peek().line,
                    "designated initializer in " + quoted(declared.name) + ": the reader takes the values in order");
        take_array(member, field.type, dimensions(member, field.type), true);
        origin.array_name = declared.short_name;
        taken_name = declared.name;
    }
    // The rest of the structure's values.
    for (int depth = 1; depth > 0;) {
        const Token token = in.take();
        if (token.kind == TokenKind::end) never_closed(open, token);
        if (token.is("{")) ++depth;
        if (token.is("}")) --depth;
    }
}
