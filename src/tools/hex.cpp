/*
 * Turns numbers and bytes into hexadecimal text and reads such text back. The two number forms
 * share one digit builder and differ in their minimum width, while the dump of several bytes is
 * built from the single-byte form. The reader takes no prefix, so the "0x" must come off before
 * text written here is read back.
 */
#include "tools/hex.hpp"

#include <limits>

#include <string_view>

namespace fernhollow {
namespace {

constexpr std::string_view upper_digits = "0123456789ABCDEF";
constexpr std::string_view lower_digits = "0123456789abcdef";

// Puts each digit in front of those before it. Testing after the first digit gives "0" for zero;
// with at_least 8, 0x1A ends as "0000001A".
std::string digits(std::uint32_t value, std::size_t at_least)
{
    std::string text;
    do {
        text.insert(text.begin(), upper_digits[value % 16]);
        value /= 16;
    } while (value != 0 || text.size() < at_least);
    return text;
}

}  // namespace

std::string hex(std::uint32_t value)
{
    return "0x" + digits(value, 1);
}

std::string hex_id(std::uint32_t id)
{
    return "0x" + digits(id, 8);
}

std::string hex_byte(std::uint8_t byte)
{
    return {lower_digits[byte / 16U], lower_digits[byte % 16U]};
}

std::string hex_bytes(std::span<const std::byte> bytes)
{
    std::string text;
    for (const auto byte : bytes) {
        if (!text.empty()) text += ' ';
        text += hex_byte(std::to_integer<std::uint8_t>(byte));
    }
    return text;
}

std::expected<std::uint32_t, HexFault> read_hex_u32(std::string_view digits)
{
    if (digits.empty()) return std::unexpected(HexFault::Empty);
    std::uint32_t value = 0;
    for (const char c : digits) {
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            return std::unexpected(HexFault::InvalidDigit);
        }
        // Tested before multiplying, since unsigned arithmetic would wrap unnoticed. For a digit
        // of 15 the bound is 0x0FFFFFFF, so FFFFFFFF still fits.
        if (value > (std::numeric_limits<std::uint32_t>::max() - digit) / 16)
            return std::unexpected(HexFault::TooLarge);
        value = (value * 16) + digit;
    }
    return value;
}

}  // namespace fernhollow
