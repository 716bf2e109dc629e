// kilndat's selections: texts one a line, parsed. Nothing may crash; a selection read holds ranges that
// ascend; a refusal names one of the texts given, and suggests only a type that exists.
#include "bin/kilndat/selection.hpp"
#include "check.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input{reinterpret_cast<const char*>(data), size};
    std::vector<std::string> texts;
    for (std::size_t at = 0; at <= input.size();) {
        const auto end = std::min(input.find('\n', at), input.size());
        texts.emplace_back(input.substr(at, end - at));
        at = end + 1;
    }
    const auto selection = kilndat::parse_selection(texts);
    if (selection) {
        fuzz_check(std::ranges::all_of(selection->ranges, [](const kilndat::IdRange& r) { return r.first <= r.last; }));
        fuzz_check(selection->ranges.size() + selection->types.size() == texts.size());
    } else {
        fuzz_check(std::ranges::find(texts, selection.error().given) != texts.end());
        if (const auto& meant = selection.error().suggestion)
            fuzz_check(fernhollow::type_from_name(*meant).has_value());
    }
    return 0;
}
