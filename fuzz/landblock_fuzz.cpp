// parse_landblock_hex against an independent reading with std::from_chars.
#include "bin/kilnpack/cli.hpp"
#include "check.hpp"
#include "tools/escape.hpp"

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool is_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// What the value must read as: a number, or the reason it is refused.
struct Reference {
    bool accepted = false;
    std::uint32_t value = 0;
    std::string_view reason;
};

Reference reference(std::string_view text)
{
    if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
    if (text.empty()) return {false, 0, "cannot parse integer from empty string"};
    if (text.front() == '+') text.remove_prefix(1);
    std::size_t run = 0;
    while (run < text.size() && is_hex(text[run])) ++run;

    const std::string digits{text.substr(0, run)};
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // The first problem from the left decides: an overflow inside the run of digits comes first.
    if (run > 0 && error == std::errc::result_out_of_range) return {false, 0, "number too large to fit in target type"};
    if (run == 0 || run != text.size()) return {false, 0, "invalid digit found in string"};
    fuzz_check(error == std::errc{} && end == digits.data() + digits.size());
    return {true, value, {}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text{reinterpret_cast<const char*>(data), size};
    const auto parsed = kilnpack::parse_landblock_hex(text);
    const auto expected = reference(text);
    fuzz_check(parsed.has_value() == expected.accepted);
    if (parsed) {
        fuzz_check(*parsed == expected.value);
    } else {
        fuzz_check(parsed.error() ==
                   "invalid hex u32 " + fernhollow::quoted_text(text) + ": " + std::string{expected.reason});
    }
    return 0;
}
