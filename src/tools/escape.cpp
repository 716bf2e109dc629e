#include "tools/escape.hpp"

#include "tools/hex.hpp"
#include "tools/utf8.hpp"

#include <cstdint>

namespace fernhollow {
namespace {

bool is_control(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool shows_as_nothing(char32_t c)
{
    return c == 0x00AD || c == 0x180E || (c >= 0x200B && c <= 0x200D) || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF;
}

// Characters that change how the text around them reads rather than being read: the bidirectional
// controls (a U+202E makes "gpj.dat" display as another name), the line and paragraph separators, and
// those that show as nothing at all (a zero-width space makes two texts that differ look the same).
bool reorders_text(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
           c == 0x2028 || c == 0x2029 || shows_as_nothing(c);
}

void append_escaped(std::string& out, char32_t c, std::string_view raw)
{
    switch (c) {
    case U'"': out += "\\\""; return;
    case U'\\': out += "\\\\"; return;
    case U'\n': out += "\\n"; return;
    case U'\r': out += "\\r"; return;
    case U'\t': out += "\\t"; return;
    case U'\0': out += "\\0"; return;
    default: break;
    }
    if (is_control(c)) {
        out += "\\u{" + hex_byte(static_cast<std::uint8_t>(c)) + "}";  // every control is below 0xA0
    } else if (reorders_text(c)) {
        out += "\\u{" + hex_byte(static_cast<std::uint8_t>(c >> 8U)) + hex_byte(static_cast<std::uint8_t>(c)) + "}";
    } else {
        out += raw;
    }
}

}  // namespace

std::string escape_text(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        if (const auto decoded = decode_utf8(text)) {
            append_escaped(out, decoded->value, text.substr(0, decoded->length));
            text.remove_prefix(decoded->length);
        } else {
            out += "\\x" + hex_byte(static_cast<std::uint8_t>(text.front()));
            text.remove_prefix(1);
        }
    }
    return out;
}

bool escaped_when_shown(char32_t c)
{
    return is_control(c) || reorders_text(c);
}

std::string quoted_text(std::string_view text)
{
    return '"' + escape_text(text) + '"';
}

}  // namespace fernhollow
