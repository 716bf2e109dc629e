// Checks shared by the test executables.
#pragma once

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

}  // namespace kilnpack::tests

// An absent namespace shows as nullopt against the expected text.
template <>
struct doctest::StringMaker<std::optional<std::string>> {
    static doctest::String convert(const std::optional<std::string>& value)
    {
        return value ? ("\"" + *value + "\"").c_str() : "nullopt";
    }
};
