// Checks shared by the test executables.
#pragma once

#include "cli.hpp"

#include <doctest/doctest.h>

#include <expected>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

namespace kilnpack::tests {

// The value of an expected success; otherwise ends the test case with the expectation text, ": "
// and the error's diagnostic form.
template <typename T, typename E>
T expect_ok(std::expected<T, E> result, std::string_view expectation)
{
    if (!result) {
        std::ostringstream message;
        message << expectation << ": " << result.error();
        FAIL(message.str());
    }
    return std::move(*result);
}

// The error of an expected failure; otherwise ends the test case.
template <typename T, typename E>
E expect_error(std::expected<T, E> result, std::string_view expectation)
{
    if (result) FAIL(expectation << ": it succeeded");
    return std::move(result.error());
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
