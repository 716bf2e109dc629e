// Checks shared by the test executables.
#pragma once

#include "bin/kilnpack/layer.hpp"

#include "bin/kilnpack/cli.hpp"

#include <doctest/doctest.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kilnpack::tests {

// The value of an expected success; otherwise ends the test case with the expectation text, ": "
// and the error's diagnostic form.
template <typename T, typename E>
T expect_ok(std::expected<T, E> result, std::string_view expectation)
{
    if (!result) FAIL((std::string{expectation} + ": " + to_string(result.error())));
    return std::move(*result);
}

// The error of an expected failure; otherwise ends the test case.
template <typename T, typename E>
E expect_error(std::expected<T, E> result, std::string_view expectation)
{
    if (result) FAIL(expectation << ": it succeeded");
    return std::move(result.error());
}

// The message of a Validation error; any other error ends the test case.
inline std::string validation_message(const fernhollow::ToolError& error)
{
    const auto* validation = std::get_if<fernhollow::ToolError::Validation>(&error.value);
    REQUIRE(validation != nullptr);
    return validation->message;
}

// A request for these inputs, none under a namespace, and this output.
inline fernhollow::KilnpackOptions request(std::vector<std::filesystem::path> inputs, std::filesystem::path output)
{
    fernhollow::KilnpackOptions options{.inputs = {}, .output = std::move(output)};
    for (auto& input : inputs) options.inputs.push_back({std::move(input), std::nullopt});
    return options;
}

// The long help as a program invoked as `name` shows it: the command's own name in the usage line
// replaced by that name.
inline std::string help_as(std::string_view name)
{
    auto help = render_long_help();
    constexpr std::string_view usage = "\nUsage: fernhollow-tools ";
    const auto at = help.find(usage);
    REQUIRE(at != std::string::npos);
    return help.replace(at + 8, usage.size() - 9, name);
}

}  // namespace kilnpack::tests

// An absent namespace shows as nullopt against the expected text.
template <>
struct doctest::StringMaker<std::optional<std::string>> {
    static doctest::String convert(const std::optional<std::string>& value)
    {
        return value ? ("\"" + *value + "\"").c_str() : "nullopt";
    }
};
