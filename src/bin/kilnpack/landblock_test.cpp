/*
 * Fixes the contract of the landblock text functions: the spellings that parse, the exact failure
 * text for those that do not, and the round trip from number to text and back. Each table row runs
 * through the same checks, with its text captured so that a failing parse names the row.
 */
#include "bin/kilnpack/cli.hpp"

#include <doctest/doctest.h>

#include <vector>

namespace {

constexpr std::string_view invalid_digit = "invalid digit found in string";
constexpr std::string_view empty_text = "cannot parse integer from empty string";
constexpr std::string_view too_large = "number too large to fit in target type";

}  // namespace

TEST_CASE("parse_landblock_hex: accepted forms")
{
    // 0xA9B4 is 10*4096 + 9*256 + 11*16 + 4 = 43444. Leading zeros do not count towards the 32-bit
    // limit, so sixteen digits can still fit.
    const std::vector<std::pair<std::string_view, std::uint32_t>> table{
        {"0xA9B4", 43444},
        {"0XA9B4", 43444},
        {"A9B4", 43444},
        {"a9b4", 43444},
        {"+a9b4", 43444},
        {"0x+A9B4", 43444},
        {"0x000000000FF", 255},
        {"0", 0},
        {"0x0", 0},
        {"0xFFFFFFFF", 0xFFFFFFFF},
        {"00000000FFFFFFFF", 0xFFFFFFFF},
    };
    for (const auto& [text, value] : table) {
        CAPTURE(text);
        const auto landblock = kilnpack::parse_landblock_hex(text);
        // REQUIRE ends the test case here, so the next line never dereferences a result that holds
        // no value.
        REQUIRE(landblock.has_value());
        CHECK(*landblock == value);
    }
}

TEST_CASE("parse_landblock_hex: rejected forms and the first problem from the left")
{
    // An empty text and a lone sign have different reasons, and when a text has two problems the
    // leftmost decides.
    const std::vector<std::pair<std::string_view, std::string_view>> table{
        {"0x", empty_text},
        {"", empty_text},
        {"0x-1", invalid_digit},
        {"-1", invalid_digit},
        {"0x1G", invalid_digit},
        {"0xZZ", invalid_digit},
        {"+", invalid_digit},
        {"0x+", invalid_digit},
        {"++1", invalid_digit},
        {"0x0x1", invalid_digit},  // the prefix is removed once
        {"x1", invalid_digit},
        {" 1", invalid_digit},  // nothing is trimmed
        {"1 ", invalid_digit},
        {"0x100000000", too_large},
        {"FFFFFFFFF", too_large},
        {"0x1FFFFFFFFZ", too_large},  // overflows before the bad digit
        {"0xZ1FFFFFFFF", invalid_digit},
    };
    for (const auto& [text, reason] : table) {
        CAPTURE(text);
        const auto landblock = kilnpack::parse_landblock_hex(text);
        REQUIRE_FALSE(landblock.has_value());
        // The expected message can be built by plain joining because no text in this table needs
        // escaping.
        CHECK(landblock.error() == "invalid hex u32 \"" + std::string{text} + "\": " + std::string{reason});
    }
}

TEST_CASE("parse_landblock_hex: the value in the failure text is escaped")
{
    // The raw string holds the backslashes literally: the quote, the backslash and the newline in
    // the value each come out as a two-character escape.
    CHECK(kilnpack::parse_landblock_hex("a\"b\\c\n").error() ==
          R"(invalid hex u32 "a\"b\\c\n": invalid digit found in string)");
    CHECK(kilnpack::parse_landblock_hex("0x\x1b[1m").error() ==
          R"(invalid hex u32 "0x\u{1b}[1m": invalid digit found in string)");
}

TEST_CASE("landblock_hex: upper-case hexadecimal after 0x, which parse_landblock_hex reads back")
{
    // The digits are not padded: 0xF stays one digit and zero is "0x0".
    const std::vector<std::pair<std::uint32_t, std::string_view>> table{
        {0xA9B4, "0xA9B4"},         {0, "0x0"}, {0xF, "0xF"}, {0x10, "0x10"}, {0xC0FFEE, "0xC0FFEE"},
        {0xFFFFFFFF, "0xFFFFFFFF"},
    };
    for (const auto& [landblock, text] : table) {
        CHECK(kilnpack::landblock_hex(landblock) == text);
        CHECK(kilnpack::parse_landblock_hex(text) == landblock);
    }
}
