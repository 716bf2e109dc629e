#include "bin/kilnpack/landblock.hpp"

#include "escape.hpp"
#include "hex.hpp"

#include <limits>
#include <optional>

namespace kilnpack {
namespace {

constexpr std::string_view invalid_digit = "invalid digit found in string";
constexpr std::string_view empty_text = "cannot parse integer from empty string";
constexpr std::string_view too_large = "number too large to fit in target type";

std::optional<std::uint32_t> hex_digit(char c)
{
    if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
    return std::nullopt;
}

// Reads left to right so that the first problem met decides the reason.
std::expected<std::uint32_t, std::string_view> read_hex_u32(std::string_view digits)
{
    if (digits.empty()) return std::unexpected(empty_text);
    if (digits.front() == '+') {
        digits.remove_prefix(1);
        if (digits.empty()) return std::unexpected(invalid_digit);
    }
    std::uint32_t value = 0;
    for (const char c : digits) {
        const auto digit = hex_digit(c);
        if (!digit) return std::unexpected(invalid_digit);
        if (value > (std::numeric_limits<std::uint32_t>::max() - *digit) / 16) return std::unexpected(too_large);
        value = value * 16 + *digit;
    }
    return value;
}

}  // namespace

std::expected<std::uint32_t, std::string> parse_landblock_hex(std::string_view value)
{
    std::string_view digits = value;
    if (digits.starts_with("0x") || digits.starts_with("0X")) digits.remove_prefix(2);
    const auto landblock = read_hex_u32(digits);
    if (!landblock) {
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
