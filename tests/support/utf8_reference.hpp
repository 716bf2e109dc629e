// UTF-8 as defined, written apart from the decoder's table so that the two can be checked against each
// other: a scalar value (U+0000-U+10FFFF, no surrogates) in the shortest of the four bit patterns
// that holds it.
#pragma once

#include "tools/utf8.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace fernhollow::tests {

struct ReferenceChar {
    char32_t value;
    std::size_t length;
};

// The character at the front of `text`, or nullopt when no valid sequence starts there.
inline std::optional<ReferenceChar> reference_decode(std::string_view text)
{
    if (text.empty()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(text.front());
    // The pattern 0xxxxxxx, 110xxxxx, 1110xxxxx or 11110xxx: its leading ones count the bytes.
    const auto length = static_cast<std::size_t>(std::countl_one(lead));
    if (length == 0) return ReferenceChar{lead, 1};
    if (length == 1 || length > 4 || text.size() < length) return std::nullopt;
    char32_t value = lead & (0x7FU >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0U) != 0x80U) return std::nullopt;  // 10xxxxxx
        value = (value << 6U) | (byte & 0x3FU);
    }
    constexpr std::array<char32_t, 5> smallest{0, 0, 0x80, 0x800, 0x10000};  // shorter forms hold less
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    if (value < smallest[length] || value > 0x10FFFF || surrogate) return std::nullopt;
    return ReferenceChar{value, length};
}

inline std::optional<std::size_t> reference_find_invalid(std::string_view text)
{
    for (std::size_t offset = 0; offset < text.size();) {
        const auto decoded = reference_decode(text.substr(offset));
        if (!decoded) return offset;
        offset += decoded->length;
    }
    return std::nullopt;
}

// The bytes of a scalar value in its shortest pattern.
inline std::string reference_encode(char32_t value)
{
    std::size_t length = 4;
    if (value < 0x80) {
        length = 1;
    } else if (value < 0x800) {
        length = 2;
    } else if (value < 0x10000) {
        length = 3;
    }
    std::string bytes(length, '\0');
    for (std::size_t i = length - 1; i > 0; --i, value >>= 6U) bytes[i] = static_cast<char>(0x80U | (value & 0x3FU));
    constexpr std::array<char32_t, 5> lead_marker{0, 0x00, 0xC0, 0xE0, 0xF0};
    bytes[0] = static_cast<char>(lead_marker[length] | value);
    return bytes;
}

// Whether the decoder read the same character as the definition, or failed where it fails.
inline bool same_reading(const std::optional<DecodedChar>& decoded, const std::optional<ReferenceChar>& expected)
{
    if (!decoded || !expected) return decoded.has_value() == expected.has_value();
    return decoded->value == expected->value && decoded->length == expected->length;
}

}  // namespace fernhollow::tests
