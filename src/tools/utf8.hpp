// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace fernhollow {

struct DecodedChar {
    char32_t value;
    std::size_t length;  // bytes taken from the text
};

// The character at the front of `text`, or nullopt when the front is not one complete, valid sequence.
std::optional<DecodedChar> decode_utf8(std::string_view text);

// Byte offset of the first byte that does not begin a valid sequence; nullopt for valid UTF-8.
std::optional<std::size_t> find_invalid_utf8(std::string_view text);

// UTF-16 (Windows' own text) as UTF-8. An unpaired surrogate becomes the three bytes its value would
// have, which find_invalid_utf8 then points at, rather than being lost or replaced unseen.
std::string utf8_from_utf16(std::u16string_view text);

// The inverse: UTF-8 as UTF-16, the three bytes of a surrogate back to that surrogate; any other byte
// that begins no valid sequence becomes U+FFFD.
std::u16string utf16_from_utf8(std::string_view text);

// The same two conversions for wchar_t text, where wchar_t holds UTF-16: the Windows API's own text.
std::string utf8_from_wide(std::wstring_view text);
std::wstring wide_from_utf8(std::string_view text);

}  // namespace fernhollow
