/*
 * Turns text into a form that fits on one line, decoding it as UTF-8 and escaping quotes,
 * backslashes, control characters and bytes that do not decode, while other characters keep their
 * original bytes.
 */
#include "escape.hpp"

#include "utf8.hpp"

#include <cstdint>

namespace fernhollow {
namespace {

// Two lowercase hex digits; callers only pass values below 0x100.
std::string hex2(std::uint32_t value)
{
    constexpr std::string_view digits = "0123456789abcdef";
    return {digits[(value >> 4U) & 0xFU], digits[value & 0xFU]};
}

// Covers C0, DEL and C1, the highest being 0x9F, so the hex2 call in append_escaped stays within
// two digits.
bool is_control(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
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
        out += "\\u{" + hex2(c) + "}";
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
            out += "\\x" + hex2(static_cast<unsigned char>(text.front()));
            // One byte is dropped, not the whole rest, so decoding resumes at the next byte.
            text.remove_prefix(1);
        }
    }
    return out;
}

std::string quoted_text(std::string_view text)
{
    return '"' + escape_text(text) + '"';
}

}  // namespace fernhollow
