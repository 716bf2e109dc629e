#include "support/utf8_reference.hpp"
#include "tools/escape.hpp"
#include "tools/utf8.hpp"

#include <doctest/doctest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace std::string_literals;

TEST_CASE("escape_text: quotes, backslashes and control characters escaped, everything else as it is")
{
    const std::vector<std::pair<std::string, std::string>> table{
        {"plain text", "plain text"},
        {R"(say "hi")", R"(say \"hi\")"},
        {R"(C:\dat)", R"(C:\\dat)"},
        {"a\nb\rc\td", R"(a\nb\rc\td)"},
        {"nul\0here"s, R"(nul\0here)"},
        {"\x01\x1b\x1f", R"(\u{01}\u{1b}\u{1f})"},
        {"del\x7f", R"(del\u{7f})"},
        {"c1 \xC2\x80 \xC2\x85 \xC2\x9F", R"(c1 \u{80} \u{85} \u{9f})"},
        {"nbsp \xC2\xA0, em dash \xE2\x80\x94, \xF0\x9F\x94\xA5",
         "nbsp \xC2\xA0, em dash \xE2\x80\x94, \xF0\x9F\x94\xA5"},
        {"eor/portal=a b.dat", "eor/portal=a b.dat"},
        // What reorders or breaks a line as it is shown: "gpj.dat" behind U+202E reads as another name.
        {"\u202Egpj.dat", R"(\u{202e}gpj.dat)"},
        {"a\u2028b\u2029c", R"(a\u{2028}b\u{2029}c)"},
        {"\u061C\u200E\u200F", R"(\u{061c}\u{200e}\u{200f})"},
        {"\u202A\u202B\u202C\u202D", R"(\u{202a}\u{202b}\u{202c}\u{202d})"},
        {"\u2066\u2067\u2068\u2069", R"(\u{2066}\u{2067}\u{2068}\u{2069})"},
        // What shows as nothing, so that two texts that differ look the same: a zero-width space and its kin.
        {"Tex\u200Bture", R"(Tex\u{200b}ture)"},
        {"\u00AD\u180E\u200C\u200D\u2060\u2064\uFEFF", R"(\u{00ad}\u{180e}\u{200c}\u{200d}\u{2060}\u{2064}\u{feff})"},
        // Their neighbours stay as they are.
        {"\u061B\u200A\u2027\u202F\u2065\u206A", "\u061B\u200A\u2027\u202F\u2065\u206A"},
    };
    for (const auto& [text, escaped] : table) {
        CAPTURE(escaped);
        CHECK(fernhollow::escape_text(text) == escaped);
        CHECK(fernhollow::quoted_text(text) == '"' + escaped + '"');
    }
}

TEST_CASE("escape_text: bytes that are not UTF-8 show as \\x escapes, never raw")
{
    const std::vector<std::pair<std::string, std::string>> table{
        {"\xFF", R"(\xff)"},
        {"a\x80z", R"(a\x80z)"},                      // lone continuation byte
        {"\xE2\x82", R"(\xe2\x82)"},                  // truncated sequence at the end
        {"\xE2\x82z", R"(\xe2\x82z)"},                // truncated sequence before a character
        {"\xC0\xAF", R"(\xc0\xaf)"},                  // overlong '/'
        {"\xE0\x80\xAF", R"(\xe0\x80\xaf)"},          // overlong, three bytes
        {"\xED\xA0\x80", R"(\xed\xa0\x80)"},          // UTF-16 surrogate
        {"\xF4\x90\x80\x80", R"(\xf4\x90\x80\x80)"},  // above U+10FFFF
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},     // U+10FFFF itself is fine
    };
    for (const auto& [text, escaped] : table) {
        CAPTURE(escaped);
        CHECK(fernhollow::escape_text(text) == escaped);
    }
}

TEST_CASE("find_invalid_utf8: offset of the first bad byte")
{
    const std::vector<std::pair<std::string, std::optional<std::size_t>>> table{
        {"", std::nullopt},
        {"portal.dat", std::nullopt},
        {"\xE2\x80\x94\xF0\x9F\x94\xA5", std::nullopt},
        {"ab\xFF", 2},
        {"\xC2", 0},
        {"x\xED\xBF\xBF", 1},
        {"\xE2\x80\x94\xC0\x80", 3},
    };
    for (const auto& [text, offset] : table) {
        CAPTURE(fernhollow::escape_text(text));
        CHECK(fernhollow::find_invalid_utf8(text) == offset);
    }
}

TEST_CASE("escape_text: every character from U+0000 to U+00A1, and the first of each longer form, by the rule")
{
    // The rule, written out: six named escapes, other C0 and C1 controls and DEL as \u{xx}, the rest raw.
    const auto rule = [](char32_t c) -> std::string {
        switch (c) {
        case U'"': return R"(\")";
        case U'\\': return R"(\\)";
        case U'\n': return R"(\n)";
        case U'\r': return R"(\r)";
        case U'\t': return R"(\t)";
        case U'\0': return R"(\0)";
        default: break;
        }
        if (c >= 0x20 && (c < 0x7F || c > 0x9F)) return fernhollow::tests::reference_encode(c);
        constexpr std::string_view digits = "0123456789abcdef";
        return std::string{"\\u{"} + digits[c >> 4U] + digits[c & 0xFU] + "}";
    };
    const auto check = [&rule](char32_t c) {
        CAPTURE(static_cast<std::uint32_t>(c));
        CHECK(fernhollow::escape_text("<" + fernhollow::tests::reference_encode(c) + ">") == "<" + rule(c) + ">");
    };
    for (char32_t c = 0; c <= 0xA1; ++c) check(c);
    for (const char32_t c : {U'\u07FF', U'\u0800', U'\uFFFF', U'\U00010000', U'\U0010FFFF'}) check(c);
}
