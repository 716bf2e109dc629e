#include "cli.hpp"
#include "help_checks.hpp"

#include <doctest/doctest.h>

#include <sstream>
#include <vector>

namespace {

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in{text};
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST_CASE("long help: sections and entries in order")
{
    constexpr std::string_view paths_help =
        "          Input DAT specs followed by the output QPX path. The last positional argument is always the output "
        "path. Use `namespace=path` for any input that needs an explicit namespace\n";
    constexpr std::string_view boot_value =
        "          - boot: Phase 5.0 obj 8 \xE2\x80\x94 bootstrap pack for the browser's manifest-mode resource "
        "source. See `StripperManifest::boot` for inclusion rules\n";
    constexpr std::string_view landblock_help =
        "          Boot landblock when `--profile boot`. Hex (`0xA9B4`, default Marrowby). Ignored for other "
        "profiles\n";
    const auto help = kilnpack::render_long_help();
    const std::vector<std::string_view> in_order{
        "Strips one or more Asheron's Call DAT files into a namespace-aware QPX archive\n",
        "\nUsage: fernhollow-tools [OPTIONS] <[NAMESPACE=]DAT ... QPX>...\n",
        "\nArguments:\n  <[NAMESPACE=]DAT ... QPX>...\n",
        paths_help,
        "\nOptions:\n      --profile <PROFILE>\n",
        "          Archive profile to emit: pruned, full, micro, or boot. Defaults to full\n",
        "          Possible values:\n",
        "          - pruned\n",
        "          - full\n",
        "          - micro\n",
        boot_value,
        "          [default: full]\n",
        "      --boot-landblock <BOOT_LANDBLOCK>\n",
        landblock_help,
        "          [default: 0xA9B4]\n",
        "  -h, --help\n",
        "  -V, --version\n",
    };
    std::size_t from = 0;
    for (const auto part : in_order) {
        CAPTURE(part);
        const auto at = help.find(part, from);
        REQUIRE(at != std::string::npos);
        from = at + part.size();
    }
}

TEST_CASE("long help: plain text that reads on an 80-column terminal")
{
    const auto help = kilnpack::render_long_help();
    CHECK(help.find('\x1b') == std::string::npos);
    CHECK(help.ends_with("\n"));
    CHECK_FALSE(help.ends_with("\n\n"));
    for (const auto& line : lines_of(help)) {
        CAPTURE(line);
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
    CHECK(kilnpack::tests::first_help_problem(inline_values) ==
          "help should list `pruned` as a possible profile value, got:\n" + inline_values);

    const std::string lacking_two = "The last positional argument is always the output path\n- pruned\n- full\n";
    CHECK(kilnpack::tests::first_help_problem(lacking_two) == R"(help should contain "namespace=path")");
    CHECK(kilnpack::tests::first_help_problem(lacking_two + "namespace=path\n- micro\n") ==
          R"(help should contain "- boot")");
}
