// Text as it reads without colour: the ANSI SGR sequences ("\x1b[1;31m", "\x1b[0m") taken out.
#pragma once

#include <doctest/doctest.h>

#include <string>

namespace fernhollow::tests {

inline std::string without_sgr(std::string text)
{
    for (auto at = text.find("\x1b["); at != std::string::npos; at = text.find("\x1b[", at)) {
        const auto end = text.find_first_not_of("0123456789;", at + 2);
        REQUIRE(end != std::string::npos);
        REQUIRE(text[end] == 'm');
        text.erase(at, end + 1 - at);
    }
    return text;
}

}  // namespace fernhollow::tests
