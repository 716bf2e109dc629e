/*
 * Decodes and checks UTF-8 and converts it to and from UTF-16. The lead byte sets a sequence's
 * length and the range allowed for its second byte, and the strict decoder built on that serves
 * both the validity search and the conversion to UTF-16. Unpaired surrogates are the one exception
 * to strictness: the conversions carry them as three bytes that the decoder itself rejects, so
 * that they survive a round trip. The wide-character functions only copy units into and out of the
 * UTF-16 ones.
 */
#include "tools/utf8.hpp"

namespace fernhollow {
namespace {

struct LeadByte {
    std::size_t length;
    unsigned char second_min;  // the ranges of the second byte rule out overlongs, surrogates and > U+10FFFF
    unsigned char second_max;
    // The part of the character's value that the lead byte holds, its length marker masked off.
    char32_t bits;
};

// Gives nullopt for bytes that can start no sequence: continuation bytes 80-BF, C0 and C1, which
// would only begin overlong forms, and F5-FF.
std::optional<LeadByte> classify(unsigned char lead)
{
    if (lead < 0x80) return LeadByte{1, 0, 0, lead};
    if (lead >= 0xC2 && lead <= 0xDF) return LeadByte{2, 0x80, 0xBF, lead & 0x1FU};
    if (lead == 0xE0) return LeadByte{3, 0xA0, 0xBF, lead & 0x0FU};
    // Must come before the E1-EF range, which contains ED and would let surrogates through: ED A0
    // 80 fails because A0 is above 9F.
    if (lead == 0xED) return LeadByte{3, 0x80, 0x9F, lead & 0x0FU};
    if (lead >= 0xE1 && lead <= 0xEF) return LeadByte{3, 0x80, 0xBF, lead & 0x0FU};
    if (lead == 0xF0) return LeadByte{4, 0x90, 0xBF, lead & 0x07U};
    if (lead == 0xF4) return LeadByte{4, 0x80, 0x8F, lead & 0x07U};
    if (lead >= 0xF1 && lead <= 0xF3) return LeadByte{4, 0x80, 0xBF, lead & 0x07U};
    return std::nullopt;
}

}  // namespace

std::optional<DecodedChar> decode_utf8(std::string_view text)
{
    if (text.empty()) return std::nullopt;
    const auto lead = classify(static_cast<unsigned char>(text[0]));
    // Rejecting a sequence cut short by the end of the text here keeps the loop below within
    // bounds.
    if (!lead || text.size() < lead->length) return std::nullopt;
    char32_t value = lead->bits;
    for (std::size_t i = 1; i < lead->length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const unsigned char min = i == 1 ? lead->second_min : 0x80;
        const unsigned char max = i == 1 ? lead->second_max : 0xBF;
        if (byte < min || byte > max) return std::nullopt;
        // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        value = (value << 6U) | (byte & 0x3FU);
    }
    return DecodedChar{value, lead->length};
}

namespace {

// Picks the shortest form by value and does not refuse surrogates, which utf8_from_utf16 relies on
// to keep an unpaired one.
void append_utf8(std::string& out, char32_t value)
{
    const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
    if (value < 0x80) {
        out += byte(value);
    } else if (value < 0x800) {
        out += {byte(0xC0U | (value >> 6U)), byte(0x80U | (value & 0x3FU))};
    } else if (value < 0x10000) {
        out += {byte(0xE0U | (value >> 12U)), byte(0x80U | ((value >> 6U) & 0x3FU)), byte(0x80U | (value & 0x3FU))};
    } else {
        out += {byte(0xF0U | (value >> 18U)), byte(0x80U | ((value >> 12U) & 0x3FU)),
                byte(0x80U | ((value >> 6U) & 0x3FU)), byte(0x80U | (value & 0x3FU))};
    }
}

void append_utf16(std::u16string& out, char32_t value)
{
    if (value < 0x10000) {
        out += static_cast<char16_t>(value);
    } else {
        out += static_cast<char16_t>(0xD800U + ((value - 0x10000U) >> 10U));
        out += static_cast<char16_t>(0xDC00U + ((value - 0x10000U) & 0x3FFU));
    }
}

// A surrogate in the three bytes its value would have (ED A0-BF 80-BF), as utf8_from_utf16 writes one.
std::optional<char32_t> encoded_surrogate(std::string_view text)
{
    if (text.size() < 3) return std::nullopt;
    const auto lead = static_cast<unsigned char>(text[0]);
    const auto second = static_cast<unsigned char>(text[1]);
    const auto third = static_cast<unsigned char>(text[2]);
    if (lead != 0xED || second < 0xA0 || second > 0xBF || third < 0x80 || third > 0xBF) return std::nullopt;
    // ED A0 80 gives 0xD000 | 0x800 | 0, which is 0xD800.
    return 0xD000U | ((second & 0x3FU) << 6U) | (third & 0x3FU);
}

bool is_high_surrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::optional<std::size_t> find_invalid_utf8(std::string_view text)
{
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto decoded = decode_utf8(text.substr(offset));
        // This is where the sequence starts, not the byte that spoils it: E2 82 followed by "z"
        // reports the offset of E2.
        if (!decoded) return offset;
        offset += decoded->length;
    }
    return std::nullopt;
}

std::string utf8_from_utf16(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (is_high_surrogate(unit) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
            const char32_t high = unit - 0xD800U;
            // Advancing i here consumes the low surrogate, so the loop does not write it again.
            // For D83D DD25, high is 0x3D and low 0x125, which makes U+1F525.
            const char32_t low = text[++i] - 0xDC00U;
            append_utf8(out, 0x10000U + ((high << 10U) | low));
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

std::u16string utf16_from_utf8(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    while (!text.empty()) {
        // The fallback replaces a single byte and moves on by one, so a truncated E2 82 gives two
        // U+FFFD and a valid character after a bad byte is still found.
        char32_t value = U'\uFFFD';
        std::size_t length = 1;
        if (const auto decoded = decode_utf8(text)) {
            value = decoded->value;
            length = decoded->length;
        } else if (const auto surrogate = encoded_surrogate(text)) {
            value = *surrogate;
            length = 3;
        }
        append_utf16(out, value);
        text.remove_prefix(length);
    }
    return out;
}

std::string utf8_from_wide(std::wstring_view text)
{
    // Each wchar_t is narrowed to one 16-bit unit, so the text must already be UTF-16.
    return utf8_from_utf16(std::u16string{text.begin(), text.end()});
}

std::wstring wide_from_utf8(std::string_view text)
{
    const auto units = utf16_from_utf8(text);
    return {units.begin(), units.end()};
}

}  // namespace fernhollow
