/*
 * Tests the rendered long help in three ways: against a stored copy, against layout rules for a
 * terminal, and through the check that picks a failure message. That last check is also fed
 * made-up help texts, so that its messages are tested as well as its success.
 */
#include "bin/kilnpack/cli.hpp"
#include "bin/kilnpack/help_checks.hpp"
#include "support/file_contents.hpp"

#include <doctest/doctest.h>

#include <sstream>
#include <vector>

namespace {

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in{text};
    // getline drops the newline and yields no extra empty line after a final one, so each entry is
    // just the visible text.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST_CASE("long help: the text people are shown, byte for byte")
{
    CHECK(kilnpack::render_long_help() == fernhollow::tests::file_contents(KILNPACK_EXPECTED_HELP));
}

TEST_CASE("long help: plain text that reads on an 80-column terminal")
{
    const auto help = kilnpack::render_long_help();
    CHECK(help.find('\x1b') == std::string::npos);
    CHECK(help.ends_with("\n"));
    CHECK_FALSE(help.ends_with("\n\n"));
    for (const auto& line : lines_of(help)) {
        CAPTURE(line);
        // A blank line passes too: the search gives npos, adding 1 wraps to 0, and the size is 0.
        CHECK(line.find_last_not_of(' ') + 1 == line.size());  // no trailing blanks
        // Only help texts and descriptions, indented under their option, may run longer.
        if (line.size() > 80) CHECK(line.starts_with("          "));
    }
}

TEST_CASE("help check: the first missing text decides the message")
{
    const auto help = kilnpack::render_long_help();
    CHECK(kilnpack::tests::first_help_problem(help) == std::nullopt);

    // Possible values listed inline instead of one per line.
    const std::string inline_values =
        "Usage: fernhollow-tools <paths>...\n  The last positional argument is always the output path. "
        "Use `namespace=path`\n  --profile <PROFILE> [possible values: pruned, full, micro, boot]\n";
    // The first two required texts are present here, so "- pruned" is the first one missing and
    // its special message quotes the whole help.
    CHECK(kilnpack::tests::first_help_problem(inline_values) ==
          "help should list `pruned` as a possible profile value, got:\n" + inline_values);

    // Three texts are missing here, and the earliest in the required order is reported. Adding two
    // of them leaves only "- boot".
    const std::string lacking_two = "The last positional argument is always the output path\n- pruned\n- full\n";
    CHECK(kilnpack::tests::first_help_problem(lacking_two) == R"(help should contain "namespace=path")");
    CHECK(kilnpack::tests::first_help_problem(lacking_two + "namespace=path\n- micro\n") ==
          R"(help should contain "- boot")");
}
