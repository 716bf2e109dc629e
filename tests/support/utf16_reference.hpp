// UTF-16 as defined, written apart from the converters so that the two can be checked against each
// other: a high surrogate (D800-DBFF) followed by a low one (DC00-DFFF) is one character above U+FFFF,
// any other unit is the value it holds; a surrogate that is not part of such a pair is kept as the three
// bytes its value would have in the UTF-8 bit pattern, and read back from them.
#pragma once

#include "support/utf8_reference.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace fernhollow::tests {

constexpr bool reference_is_high(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

constexpr bool reference_is_low(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

inline std::string reference_utf8_from_utf16(std::u16string_view units)
{
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t value = units[i];
        if (reference_is_high(value) && i + 1 < units.size() && reference_is_low(units[i + 1])) {
            value = 0x10000 + ((value - 0xD800) << 10U) + (units[++i] - 0xDC00U);
        }
        out += reference_encode(value);  // the bit pattern holds a surrogate's value as well as any other
    }
    return out;
}

// The surrogate whose three-byte pattern (1110xxxx 10xxxxxx 10xxxxxx) begins `text`.
inline std::optional<char32_t> reference_encoded_surrogate(std::string_view text)
{
    if (text.size() < 3) return std::nullopt;
    const auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if ((byte(0) & 0xF0U) != 0xE0U || (byte(1) & 0xC0U) != 0x80U || (byte(2) & 0xC0U) != 0x80U) return std::nullopt;
    const char32_t value = ((byte(0) & 0x0FU) << 12U) | ((byte(1) & 0x3FU) << 6U) | (byte(2) & 0x3FU);
    if (!reference_is_high(value) && !reference_is_low(value)) return std::nullopt;
    return value;
}

// Each character as itself, each encoded surrogate as that surrogate, any other byte as U+FFFD.
inline std::u16string reference_utf16_from_utf8(std::string_view text)
{
    std::u16string out;
    while (!text.empty()) {
        char32_t value = 0xFFFD;
        std::size_t length = 1;
        if (const auto decoded = reference_decode(text)) {
            value = decoded->value;
            length = decoded->length;
        } else if (const auto surrogate = reference_encoded_surrogate(text)) {
            value = *surrogate;
            length = 3;
        }
        if (value < 0x10000) {
            out += static_cast<char16_t>(value);
        } else {
            out += static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10U));
            out += static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FFU));
        }
        text.remove_prefix(length);
    }
    return out;
}

}  // namespace fernhollow::tests
