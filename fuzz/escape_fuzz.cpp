// escape_text: one line, no control or reordering character raw, and reversible.
#include "check.hpp"
#include "tools/escape.hpp"
#include "tools/utf8.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Folds digits of either case in base 16, so "1f" gives 1 * 16 + 15 = 31. An empty view gives 0
// rather than nullopt, and nothing guards against overflow, so callers check the length
// themselves; unescape passes four digits at most.
std::optional<std::uint32_t> hex_value(std::string_view digits)
{
    std::uint32_t value = 0;
    for (const char c : digits) {
        // Setting bit 0x20 turns 'A' to 'F' into lower case. The digit test below uses c itself,
        // since a control byte such as 0x11 would become '1' with that bit set.
        const auto lower = static_cast<char>(c | 0x20);
        if (c >= '0' && c <= '9') {
            value = value * 16 + static_cast<std::uint32_t>(c - '0');
        } else if (lower >= 'a' && lower <= 'f') {
            value = value * 16 + static_cast<std::uint32_t>(lower - 'a' + 10);
        } else {
            return std::nullopt;
        }
    }
    return value;
}

void append_utf8(std::string& out, std::uint32_t c)
{
    // Only controls (below U+00A0) and the characters that reorder text or show as nothing (below U+10000)
    // are written as \u{..}.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // For example, U+202E becomes E2 80 AE.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The inverse of escape_text; nullopt for text it could not have written.
std::optional<std::string> unescape(std::string_view text)
{
    std::string out;
    while (!text.empty()) {
        const char c = text.front();
        text.remove_prefix(1);
        // Bytes outside an escape are copied singly, which keeps multi-byte UTF-8 whole, as none
        // of its bytes can equal a backslash.
        if (c != '\\') {
            out += c;
            continue;
        }
        if (text.empty()) return std::nullopt;
        const char kind = text.front();
        text.remove_prefix(1);
        switch (kind) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '0': out += '\0'; break;
        case 'x': {
            const auto byte = hex_value(text.substr(0, 2));
            // substr shortens quietly at the end of the text, and hex_value accepts one digit or
            // none, so the size is tested too.
            if (text.size() < 2 || !byte) return std::nullopt;
            out += static_cast<char>(*byte);
            text.remove_prefix(2);
            break;
        }
        case 'u': {
            const auto close = text.find('}');
            // The brace opens at index 0, so a close at 3 means two digits and at 5 means four; a
            // missing brace gives npos and fails as well.
            if (!text.starts_with("{") || (close != 3 && close != 5)) return std::nullopt;
            const auto code = hex_value(text.substr(1, close - 1));
            if (!code) return std::nullopt;
            append_utf8(out, *code);
            text.remove_prefix(close + 1);
            break;
        }
        default: return std::nullopt;
        }
    }
    return out;
}

// What must never reach a terminal raw: controls, and the characters that reorder the text around them.
bool is_control(char32_t c)
{
    // The first range takes in line breaks and tabs, which holds the escaped text to one line.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029 || c == 0x00AD ||
           c == 0x180E || (c >= 0x200B && c <= 0x200D) || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text{reinterpret_cast<const char*>(data), size};
    const auto escaped = fernhollow::escape_text(text);

    fuzz_check(!fernhollow::find_invalid_utf8(escaped));
    for (std::string_view rest = escaped; !rest.empty();) {
        // The fallback spans all that is left, so the loop would still end.
        const auto decoded = fernhollow::decode_utf8(rest).value_or(fernhollow::DecodedChar{0, rest.size()});
        fuzz_check(!is_control(decoded.value));  // a failed decode shows as U+0000
        rest.remove_prefix(decoded.length);
    }
    // A nullopt from unescape never equals a string, so text it rejects fails here too.
    fuzz_check(unescape(escaped) == std::string{text});
    fuzz_check(fernhollow::quoted_text(text) == '"' + escaped + '"');
    return 0;
}
