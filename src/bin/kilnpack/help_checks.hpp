// What the help test demands of the long help, as a value so that its failure message can be checked.
#pragma once

#include "bin/kilnpack/layer.hpp"

#include "tools/escape.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kilnpack::tests {

// The failure message of the first check that the help does not pass, in the order the checks run.
inline std::optional<std::string> first_help_problem(const std::string& help)
{
    constexpr std::array<std::string_view, 6> required{
        "The last positional argument is always the output path",
        "namespace=path",
        "- pruned",
        "- full",
        "- micro",
        "- boot",
    };
    for (const auto text : required) {
        if (help.find(text) != std::string::npos) continue;
        if (text == "- pruned") return "help should list `pruned` as a possible profile value, got:\n" + help;
        return "help should contain " + fernhollow::quoted_text(text);
    }
    return std::nullopt;
}

}  // namespace kilnpack::tests
