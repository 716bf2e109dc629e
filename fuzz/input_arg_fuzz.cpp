// InputArg::parse: the text comes back whole, split at its first '=' only when both sides have text.
#include "check.hpp"
#include "cli.hpp"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text{reinterpret_cast<const char*>(data), size};
    const auto input = kilnpack::InputArg::parse(text);
    const auto first_equals = text.find('=');
    if (input.namespace_) {
        fuzz_check(!input.namespace_->empty() && !input.path.empty());
        fuzz_check(*input.namespace_ + "=" + input.path == text);
        fuzz_check(first_equals == input.namespace_->size());
    } else {
        fuzz_check(input.path == text);
        fuzz_check(first_equals == std::string_view::npos || first_equals == 0 || first_equals + 1 == text.size());
    }
    return 0;
}
