#include "tools/path_text.hpp"

#include <doctest/doctest.h>

#include <string>
#include <vector>

TEST_CASE("path_from_utf8 and path_to_utf8: any name a platform can hold comes back as it went in")
{
    const std::vector<std::string> names{
        "portal.dat",
        "eor/caf\xC3\xA9.dat",
        "\xE6\xBC\xA2\xE5\xAD\x97/\xF0\x9F\x94\xA5.qpx",
        "k\xED\xA0\x80p.exe",            // a Windows name with an unpaired high surrogate
        "\xED\xBF\xBF",                  // and with an unpaired low one
        "\xED\xB4\xA5\xED\xA0\xBD.dat",  // a low then a high one: no pair
    };
    for (const auto& name : names) {
        CAPTURE(name);
        CHECK(fernhollow::path_to_utf8(fernhollow::path_from_utf8(name)) == name);
    }
}

TEST_CASE("path_from_utf8: text that is not UTF-8 names a path rather than throwing")
{
    for (const std::string text : {"a\xFF.dat", "\xC0\xAF", "end\xE2\x82"}) {
        CAPTURE(text);
        CHECK_NOTHROW(std::ignore = fernhollow::path_from_utf8(text).filename());
    }
}
