// InputArg::parse against texts built from known parts, so that each expectation is the parts themselves
// rather than the splitting rule again. The input is split at its first NUL into a first part and the
// rest; from them: the first part alone, "first=rest", "=rest" and "first=".
#include "bin/kilnpack/cli.hpp"
#include "check.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

void expect(std::string_view text, const kilnpack::InputArg& expected)
{
    const auto got = kilnpack::InputArg::parse(text);
    fuzz_check(got.namespace_ == expected.namespace_);
    fuzz_check(got.path == expected.path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input{reinterpret_cast<const char*>(data), size};
    const auto cut = input.find('\0');
    const std::string first{input.substr(0, cut)};
    const std::string rest{cut == std::string_view::npos ? "" : input.substr(cut + 1)};
    const bool first_is_a_name = !first.empty() && first.find('=') == std::string::npos;

    // A text without '=' is a path as it is.
    if (first.find('=') == std::string::npos) expect(first, {std::nullopt, first});
    // A name without '=', then '=', then anything that is not empty: that name and that path, '=' and all.
    if (first_is_a_name && !rest.empty()) expect(first + "=" + rest, {first, rest});
    // Nothing before the first '=', or nothing after a lone one: the whole text is the path.
    expect("=" + rest, {std::nullopt, "=" + rest});
    if (first_is_a_name) expect(first + "=", {std::nullopt, first + "="});
    return 0;
}
