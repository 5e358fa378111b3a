// The listing reader's fast rung: the usual tokens ("0x3f," and the like), taken
// without the careful path's bookkeeping, eight at a time in 16-byte vectors where
// the CPU has them.
#include "listing_fast.hpp"

#include <array>
#include <cstddef>
#include <cstring>

#include "hex_digits.hpp"
#include "listing_bytes.hpp"
#include "simd.hpp"

namespace {

using listing::byte_class;
using listing::other;
using listing::space;

std::uint16_t two_bytes(const void* at) {
    std::uint16_t value;
    std::memcpy(&value, at, 2);
    return value;
}

#if HEXROLL_SIMD

// The wide step takes the two commonest layouts eight tokens at a time: "0x3f," and
// one whitespace character (six bytes a token), or "0x3f" and one (five). The bytes
// are checked 16 at a time against the layout, and each token's two digits give its
// value from one table look-up.
constexpr std::ptrdiff_t step_bytes = 48;  // three vectors, enough for eight tokens of either

// pair_value[c | d << 8] for the hex digits c and d: 0x100 | their value; 0 for any
// other two bytes.
constexpr auto pair_value = [] {
    std::array<std::uint16_t, 65536> table{};
    for (unsigned h = 0; h < 256; ++h) {
        for (unsigned l = 0; hex_value[h] != not_hex && l < 256; ++l) {
            if (hex_value[l] != not_hex)
                table[h | l << 8] = static_cast<std::uint16_t>(0x100 | (hex_value[h] * 16 + hex_value[l]));
        }
    }
    return table;
}();

// A layout over the bytes of a step: after `fold` is or-ed in, the bytes under `fixed`
// must equal `want`, and those under `space` must be whitespace. The digits are left
// to pair_value, and the bytes after the eighth token to the next step.
struct Layout {
    std::array<unsigned char, step_bytes> want, fixed, fold, space;
};
template <std::size_t token_bytes>
constexpr Layout make_layout() {
    Layout l{};
    for (std::size_t at = 0; at < token_bytes * 8; ++at) {
        const std::size_t in_token = at % token_bytes;
        const bool comma = token_bytes == 6 && in_token == 4;
        l.want[at] = in_token == 0 ? '0' : in_token == 1 ? 'x' : comma ? ',' : 0;
        l.fixed[at] = in_token == 0 || in_token == 1 || comma ? 0xff : 0;
        l.fold[at] = in_token == 1 ? 0x20 : 0;  // 0x or 0X
        l.space[at] = in_token == token_bytes - 1 ? 0xff : 0;
    }
    return l;
}

// Which bytes of a step fit the layout (bit k for byte k, the digits counted as
// fitting), and which are line feeds.
struct Fit {
    std::uint64_t fits = 0;
    std::uint64_t newlines = 0;
};

Fit fit_layout(const unsigned char* p, const Layout& layout) {
    using namespace simd;
    Fit fit;
    for (int part = 0; part < 3; ++part) {
        const int at = 16 * part;
        const Bytes c = load(p + at);
        const Bytes fixed_ok =
            equal(both(either(c, load(&layout.fold[at])), load(&layout.fixed[at])), load(&layout.want[at]));
        const Bytes white =
            either(equal(c, splat(' ')), at_most(minus(c, splat('\t')), splat(4)));  // \t \n \v \f \r: 0 to 4
        const Bytes fits = but_not(fixed_ok, but_not(load(&layout.space[at]), white));
        fit.fits |= std::uint64_t{mask_bits(fits)} << at;
        fit.newlines |= std::uint64_t{mask_bits(equal(c, splat('\n')))} << at;
    }
    return fit;
}

// One wide step at a token's start, with step_bytes left: takes the tokens of the
// layout up to the first one that is not, and returns how many it took.
template <std::size_t token_bytes>
int take_step(const unsigned char*& p, unsigned char*& out, std::uint64_t& line) {
    static constexpr Layout layout = make_layout<token_bytes>();
    const Fit fit = fit_layout(p, layout);
    const auto value = [&](int token) {
        return pair_value[p[token_bytes * token + 2] | p[token_bytes * token + 3] << 8];
    };
    // All eight values are stored, and then kept as far as they are right. The list
    // has room: take() grew it by a value for every four bytes of the block, and a
    // value takes at least four, so the 48 bytes left hold room for twelve.
    unsigned digits_ok = 0x100;
    for (int token = 0; token < 8; ++token) {
        digits_ok &= value(token);
        out[token] = static_cast<unsigned char>(value(token));
    }
    int taken = 8;
    if (fit.fits != (std::uint64_t{1} << step_bytes) - 1 || digits_ok == 0) {
        constexpr std::uint64_t whole = (std::uint64_t{1} << token_bytes) - 1;
        taken = 0;
        while (taken < 8 && (fit.fits >> (token_bytes * taken) & whole) == whole && value(taken) != 0) ++taken;
    }
    const std::uint64_t passed = (std::uint64_t{1} << (token_bytes * taken)) - 1;
    // A loop rather than a bit count: x86-64's baseline has no instruction for it.
    for (std::uint64_t ends = fit.newlines & passed; ends != 0; ends &= ends - 1) ++line;
    p += token_bytes * taken;
    out += taken;
    return taken;
}

#endif

}  // namespace

unsigned char* take_usual_tokens(const unsigned char*& p, const unsigned char* end, unsigned char* out,
                                 std::uint64_t& line, int& wide_wait) {
    // "0x" with the case bit of the x left out; both sides are loaded the same way, so
    // the byte order does not matter.
    const std::uint16_t prefix = two_bytes("0x");
    const std::uint16_t case_bit = two_bytes("\0\x20");
    while (end - p >= 6) {
        if (byte_class[p[0]] == space) {
            line += p[0] == '\n';
            ++p;
            continue;
        }
#if HEXROLL_SIMD
        if (wide_wait == 0 && end - p >= step_bytes) {
            const int taken = p[4] == ',' ? take_step<6>(p, out, line) : take_step<5>(p, out, line);
            if (taken == 8) continue;
            // The token where the step stopped goes one at a time; when the step took
            // nothing, the listing may have another layout, so do the next few.
            wide_wait = taken == 0 ? 16 : byte_class[*p] == space ? 0 : 1;
            if (taken != 0) continue;
        }
        wide_wait -= wide_wait != 0;
#else
        static_cast<void>(wide_wait);
#endif
        const unsigned high = byte_class[p[2]];
        const unsigned low = byte_class[p[3]];
        if ((two_bytes(p) | case_bit) != prefix || (high | low) > 15) break;
        // Fixed steps rather than a computed length: the next token's address is then
        // known before this one's bytes are classified.
        const unsigned after = byte_class[p[4]];
        if (after == space) {
            line += p[4] == '\n';
            p += 5;
        } else if (after == other && byte_class[p[5]] == space) {
            line += p[5] == '\n';
            p += 6;
        } else {
            break;
        }
        *out++ = static_cast<unsigned char>(high * 16 + low);
    }
    return out;
}
