/*
 * Converts landblock numbers between hexadecimal text and 32-bit values. parse_landblock_hex
 * removes one 0x prefix, read_hex_u32 removes one plus sign and turns the reader's fault into a
 * reason, and the caller joins that reason to the value as it was given.
 */
#include "bin/kilnpack/landblock.hpp"

#include "tools/escape.hpp"
#include "tools/hex.hpp"

namespace kilnpack {
namespace {

constexpr std::string_view invalid_digit = "invalid digit found in string";
constexpr std::string_view empty_text = "cannot parse integer from empty string";
constexpr std::string_view too_large = "number too large to fit in target type";

// The reader's fault in the words of Rust's from_str_radix, which the command line has always said; a
// leading "+" is a sign it takes too.
std::expected<std::uint32_t, std::string_view> read_hex_u32(std::string_view digits)
{
    // The prefix is already gone here, so "0x+A9B4" is accepted, while in "+0xA9B4" the x is left
    // among the digits.
    if (digits.starts_with('+')) {
        digits.remove_prefix(1);
        // A lone sign counts as a bad digit; the reader would call the remaining text empty.
        if (digits.empty()) return std::unexpected(invalid_digit);
    }
    const auto value = fernhollow::read_hex_u32(digits);
    if (value) return *value;
    switch (value.error()) {
    case fernhollow::HexFault::Empty: return std::unexpected(empty_text);
    case fernhollow::HexFault::InvalidDigit: return std::unexpected(invalid_digit);
    case fernhollow::HexFault::TooLarge: break;
    }
    return std::unexpected(too_large);
}

}  // namespace

std::expected<std::uint32_t, std::string> parse_landblock_hex(std::string_view value)
{
    std::string_view digits = value;
    if (digits.starts_with("0x") || digits.starts_with("0X")) digits.remove_prefix(2);
    const auto landblock = read_hex_u32(digits);
    if (!landblock) {
        // Quotes the whole value, prefix included, not the shortened digits.
        return std::unexpected("invalid hex u32 " + fernhollow::quoted_text(value) + ": " +
                               std::string{landblock.error()});
    }
    return *landblock;
}

std::string landblock_hex(std::uint32_t landblock)
{
    return fernhollow::hex(landblock);
}

}  // namespace kilnpack
