// Token sources below the preprocessor, and the words of a call nothing defines.
#include "tokens.hpp"

#include "hexroll.hpp"

// Words the refusal of a function-like macro call without a definition, and replays tokens
// collected earlier. A count such as the one count_arguments returns becomes, through
// macro_parameters, the parameter list in the -D that undefined_macro suggests: three arguments
// give "a,b,c", and the letters end at 26. TokenList stays at its end token once its tokens are
// used up.
std::string macro_parameters(std::size_t arguments) {
    std::string params = arguments == 1 ? "x" : "";
    for (std::size_t i = 0; arguments > 1 && i < arguments && i < 26; ++i)
        params += (i == 0 ? "" : ",") + std::string(1, static_cast<char>('a' + i));
    return params;
}

std::string undefined_macro(std::string_view name, std::size_t arguments) {
    const std::string named = quoted(name);
    return "function-like macro " + named + " is defined nowhere in the file: give " + define_word() + " '" +
           named.substr(1, named.size() - 2) + "(" + macro_parameters(arguments) + ")=...', or " + preprocess_first;
}

std::size_t count_arguments(const std::vector<Token>& tokens, std::size_t open) {
    std::size_t commas = 0;
    int depth = 0;
    for (std::size_t i = open; i < tokens.size(); ++i) {
        // The "(" at `open` raises the depth to 1, so f(a, (b, c)) has one comma at that depth:
        // two arguments.
        depth += tokens[i].is("(") ? 1 : tokens[i].is(")") ? -1 : 0;
        if (depth == 0) return i == open + 1 ? 0 : commas + 1;
        if (depth == 1 && tokens[i].is(",")) ++commas;
    }
    return commas + 1;
}

TokenList::TokenList(const std::vector<Token>& tokens, const TokenSource& from) : tokens(tokens), from(from) {
    end.line = tokens.empty() ? 0 : tokens.back().line;
}
