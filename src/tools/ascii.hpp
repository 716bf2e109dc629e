// ASCII case folding, the same in every locale: for names people type, and for Windows file names.
#pragma once

#include <algorithm>
#include <string_view>

namespace fernhollow {

template <typename Char>
constexpr Char ascii_lower(Char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}

template <typename Char>
constexpr bool equal_ignoring_ascii_case(std::basic_string_view<Char> a, std::basic_string_view<Char> b)
{
    return std::ranges::equal(a, b, [](Char x, Char y) { return ascii_lower(x) == ascii_lower(y); });
}

constexpr bool equal_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    return equal_ignoring_ascii_case<char>(a, b);
}

}  // namespace fernhollow
