#include "report.hpp"

#include <doctest/doctest.h>

#include <string>
#include <utility>
#include <vector>

TEST_CASE("describe_request: one fact per line, texts quoted and escaped")
{
    const fernhollow::KilnpackOptions options{
        .inputs = {{"client_portal.dat", "eor/portal"}, {"bad\x1b[2Jname\n.dat", std::nullopt}},
        .output = "out \"x\".qpx",
        .profile = fernhollow::ArchiveProfile::Boot,
        .boot_landblock = 0xA9B4,
    };
    CHECK(kilnpack::describe_request(options) == "output: \"out \\\"x\\\".qpx\"\n"
                                                 "profile: boot\n"
                                                 "boot-landblock: 0xA9B4 (43444)\n"
                                                 "input: \"client_portal.dat\" namespace \"eor/portal\"\n"
                                                 "input: \"bad\\u{1b}[2Jname\\n.dat\"\n");
}

TEST_CASE("describe_error: what could not be read or written and why, escaped, other errors in their diagnostic form")
{
    using fernhollow::ToolError;
    const std::vector<std::pair<ToolError, std::string>> table{
        {ToolError{ToolError::Validation{"kilnpack requires at least one input and one output path"}},
         "kilnpack requires at least one input and one output path"},
        {ToolError{ToolError::DatOpen{"bad\x1b[2J\".dat", "No such file or directory"}},
         R"(cannot read input "bad\u{1b}[2J\".dat": No such file or directory)"},
        {ToolError{ToolError::QpxWrite{"out/x.qpx", "a reason\r\nover two lines"}},
         R"(cannot write output "out/x.qpx": a reason\r\nover two lines)"},
        {ToolError{ToolError::AssetDerivation{"no mesh"}}, R"(AssetDerivation("no mesh"))"},
    };
    for (const auto& [error, shown] : table) CHECK(kilnpack::describe_error(error).text == shown);

    // The file that could not be read or written is the offending text.
    const auto described = kilnpack::describe_error(table[1].first);
    REQUIRE(described.spans.size() == 1);
    CHECK(described.text.substr(described.spans[0].offset, described.spans[0].length) == R"("bad\u{1b}[2J\".dat")");
    CHECK(described.spans[0].style == kilnpack::TextStyle::Offending);
}
