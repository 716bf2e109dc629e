/*
 * Decodes UTF-8 strictly, one character at a time, and finds the first offset that does not
 * decode. A lead byte gives the character's length, its own payload bits and the range its second
 * byte must lie in; later bytes then add six bits each. The search steps by the decoded length, so
 * each decode starts where the last character ended.
 */
#include "utf8.hpp"

namespace fernhollow {
namespace {

struct LeadByte {
    std::size_t length;
    unsigned char second_min;  // the ranges of the second byte rule out overlongs, surrogates and > U+10FFFF
    unsigned char second_max;
    char32_t bits;
};

std::optional<LeadByte> classify(unsigned char lead)
{
    if (lead < 0x80) return LeadByte{1, 0, 0, lead};
    if (lead >= 0xC2 && lead <= 0xDF) return LeadByte{2, 0x80, 0xBF, lead & 0x1FU};
    if (lead == 0xE0) return LeadByte{3, 0xA0, 0xBF, lead & 0x0FU};
    // ED 9F BF is U+D7FF, the last value before the surrogates; ED A0 80 would be U+D800 and fails
    // on its second byte.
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
    // Checked before the loop, which indexes up to length - 1; a character cut short counts as
    // invalid.
    if (!lead || text.size() < lead->length) return std::nullopt;
    char32_t value = lead->bits;
    for (std::size_t i = 1; i < lead->length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const unsigned char min = i == 1 ? lead->second_min : 0x80;
        const unsigned char max = i == 1 ? lead->second_max : 0xBF;
        if (byte < min || byte > max) return std::nullopt;
        value = (value << 6U) | (byte & 0x3FU);
    }
    return DecodedChar{value, lead->length};
}

std::optional<std::size_t> find_invalid_utf8(std::string_view text)
{
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto decoded = decode_utf8(text.substr(offset));
        if (!decoded) return offset;
        offset += decoded->length;
    }
    return std::nullopt;
}

}  // namespace fernhollow
