/*
 * Checks colour from the decision to the output: whether the environment and the terminal call for
 * it, how styled text becomes SGR sequences, and which parts of the front end's errors and help
 * carry a style. The first tests hand made-up environments to the shared colour code. The later
 * ones send command lines through parse_args and read the style spans of the CliError that comes
 * back, or render it.
 */
#include "bin/kilnpack/cli.hpp"
#include "bin/kilnpack/test_support.hpp"
#include "cli/colour.hpp"
#include "cli/styled_text.hpp"
#include "support/without_sgr.hpp"

#include <optional>
#include <string>
#include <vector>

using fernhollow::cli::StyledText;
using fernhollow::cli::TextStyle;
using fernhollow::tests::without_sgr;
using Argv = std::vector<std::string>;

namespace {

// The parts of an error's message in one style, in order.
std::vector<std::string> parts_in(const kilnpack::CliError& error, TextStyle style)
{
    std::vector<std::string> parts;
    for (const auto& span : error.styles) {
        // Spans index the finished message, so quotes and escapes count as part of the text.
        // substr throws for an offset past the end but shortens a length that runs over it.
        if (span.style == style) parts.push_back(error.message.substr(span.offset, span.length));
    }
    return parts;
}

kilnpack::CliError rejection(Argv args)
{
    // parse_args takes the first element for the program's name. Without this one, {"a"} would be
    // a program called a, given no paths.
    args.insert(args.begin(), "kilnpack");
    return kilnpack::tests::expect_error(kilnpack::parse_args(std::move(args)), "should be rejected");
}

}  // namespace

TEST_CASE("wants_colour: NO_COLOR, then CLICOLOR_FORCE, then CLICOLOR, then a terminal and its TERM")
{
    using Value = std::optional<std::string>;
    const Value unset;
    struct Row {
        Value no_color, clicolor_force, clicolor, term;
        bool terminal;
        bool on_posix;    // where an unset TERM means no terminal that is known
        bool on_windows;  // where consoles set no TERM
    };
    // The two platforms differ in one row, the fourth: TERM unset at a terminal gives colour on
    // Windows alone. The forced rows with TERM unset give colour on both, because force settles
    // the matter before TERM counts.
    const std::vector<Row> table{
        {unset, unset, unset, "xterm", true, true, true},
        {unset, unset, unset, "xterm", false, false, false},  // a pipe or a file
        {unset, unset, unset, unset, true, false, true},
        {unset, unset, unset, "dumb", true, false, false},
        {unset, unset, unset, "", true, true, true},  // set, and not dumb
        {"1", unset, unset, "xterm", true, false, false},
        {"", unset, unset, "xterm", true, true, true},     // NO_COLOR empty: as if unset
        {"0", unset, unset, "xterm", true, false, false},  // NO_COLOR=0 is set and not empty
        {unset, "1", unset, unset, false, true, true},     // forced, into a pipe
        {unset, "1", unset, "dumb", false, true, true},
        {unset, "yes", unset, unset, false, true, true},
        {unset, "0", unset, "xterm", false, false, false},
        {unset, "", unset, "xterm", false, false, false},
        {unset, "0", unset, "xterm", true, true, true},  // not forced: the terminal decides
        {"1", "1", unset, "xterm", true, false, false},  // NO_COLOR wins over force
        {unset, unset, "0", "xterm", true, false, false},
        {unset, "1", "0", unset, false, true, true},  // force wins over CLICOLOR=0
        {unset, unset, "1", "xterm", true, true, true},
        {unset, unset, "1", "xterm", false, false, false},
        {unset, unset, "", "xterm", true, true, true},
    };
    for (const auto& row : table) {
        // "<unset>" keeps a variable that is absent apart from one that is empty, which the table
        // treats as different cases.
        CAPTURE(row.no_color.value_or("<unset>"));
        CAPTURE(row.clicolor_force.value_or("<unset>"));
        CAPTURE(row.clicolor.value_or("<unset>"));
        CAPTURE(row.term.value_or("<unset>"));
        CAPTURE(row.terminal);
        const fernhollow::cli::ColourEnvironment environment{row.no_color, row.clicolor_force, row.clicolor, row.term};
        CHECK(fernhollow::cli::wants_colour(environment, false, [&row] { return row.terminal; }) == row.on_posix);
        CHECK(fernhollow::cli::wants_colour(environment, true, [&row] { return row.terminal; }) == row.on_windows);
    }
}

TEST_CASE("wants_colour: the terminal is asked only when the environment leaves it to the terminal")
{
    int asked = 0;
    // Counts its calls and answers yes, so each "no" below must come from the environment. The
    // forced "yes" would look the same either way; there the count of 0 is the proof.
    const auto terminal = [&asked] { return ++asked > 0; };
    CHECK_FALSE(fernhollow::cli::wants_colour({"1", std::nullopt, std::nullopt, "xterm"}, true, terminal));
    CHECK(fernhollow::cli::wants_colour({std::nullopt, "1", std::nullopt, "xterm"}, true, terminal));
    CHECK_FALSE(fernhollow::cli::wants_colour({std::nullopt, std::nullopt, "0", "xterm"}, true, terminal));
    CHECK_FALSE(fernhollow::cli::wants_colour({std::nullopt, std::nullopt, std::nullopt, "dumb"}, true, terminal));
    CHECK(asked == 0);
    CHECK(fernhollow::cli::wants_colour({std::nullopt, std::nullopt, std::nullopt, "xterm"}, true, terminal));
    CHECK(asked == 1);
}

TEST_CASE("rendered: each styled part between its SGR sequence and a reset, and without colour the text itself")
{
    StyledText text;
    text.append(TextStyle::ErrorLabel, "error:").append(" a ").append(TextStyle::Offending, "\"x\"").append(" b");
    // The empty suggestion must leave no sequence behind. The heading stands at 0 in its own text
    // and must still be styled at 14 in the joined one, after `error: a "x" b`.
    text.append(TextStyle::Suggestion, "").append(StyledText{}.append(TextStyle::Heading, "Usage:"));
    CHECK(text.text == "error: a \"x\" bUsage:");
    CHECK(fernhollow::cli::rendered(text, false) == text.text);
    CHECK(fernhollow::cli::rendered(text, true) ==
          "\x1b[1;31merror:\x1b[0m a \x1b[33m\"x\"\x1b[0m b\x1b[1;4mUsage:\x1b[0m");  // nothing for an empty part
}

TEST_CASE("errors: the offending text, each suggestion and the usage heading are marked")
{
    const auto unknown = rejection({"--pofile", "a", "b"});
    CHECK(parts_in(unknown, TextStyle::Offending) == Argv{R"("--pofile")"});
    CHECK(parts_in(unknown, TextStyle::Suggestion) == Argv{"'--profile'", "'-- --pofile'"});
    CHECK(parts_in(unknown, TextStyle::Heading) == Argv{"Usage:"});

    const auto value = rejection({"a", "b", "--profile", "Full"});
    CHECK(parts_in(value, TextStyle::Offending) == Argv{R"("Full")"});
    CHECK(parts_in(value, TextStyle::Suggestion) == Argv{"'full'"});

    // Where something is missing there is no text to mark, so the argument's display in single
    // quotes is marked instead. The mark on "b\xFF" covers its escaped form: two bytes given,
    // seven characters shown with the quotes.
    CHECK(parts_in(rejection({"a"}), TextStyle::Offending) == Argv{"'<[NAMESPACE=]DAT ... QPX>...'"});
    CHECK(parts_in(rejection({"a", "b", "--profile"}), TextStyle::Offending) == Argv{"'--profile <PROFILE>'"});
    CHECK(parts_in(rejection({"a", "b\xFF"}), TextStyle::Offending) == Argv{R"("b\xff")"});
    CHECK(parts_in(rejection({"a", "b", "--boot-landblock", "0xZZ"}), TextStyle::Offending) == Argv{R"("0xZZ")"});
}

TEST_CASE("help: headings and the arguments' names are marked, and nothing else")
{
    const auto help = rejection({"--help"});
    // Help travels as an error too, so the kind is settled before its parts are looked at.
    REQUIRE(help.kind == kilnpack::CliErrorKind::DisplayHelp);
    CHECK(parts_in(help, TextStyle::Heading) == Argv{"Usage:", "Arguments:", "Options:"});
    CHECK(parts_in(help, TextStyle::ArgumentName) == Argv{"<[NAMESPACE=]DAT ... QPX>...", "--profile <PROFILE>",
                                                          "--boot-landblock <BOOT_LANDBLOCK>", "-h, --help",
                                                          "-V, --version"});
    // Three headings and five names make 8, which leaves no room for a span of another style.
    CHECK(help.styles.size() == 8);
}

TEST_CASE("colour goes around escaped text, never into it: no byte of an argument reaches a terminal raw")
{
    const std::vector<Argv> lines{
        {"a", "b", "--profile", "\x1b[2J"},
        {"a", "b", "--profile", "\x1b]0;x\x07"},
        {"a", "b", "--x\x1b[31m"},
        {"a", "b\x1b\xFF"},
        {"a", "b", "--boot-landblock", "\x1b"},
    };
    for (const auto& args : lines) {
        const auto error = rejection(args);
        const auto coloured = fernhollow::cli::rendered(kilnpack::styled_message(error), true);
        CAPTURE(coloured);
        // The third line's argument is itself an SGR sequence. Left raw, it would be stripped
        // together with the colour, and the search for an escape byte would find nothing; this
        // comparison with the message would fail.
        CHECK(without_sgr(coloured) == error.message);
        CHECK(without_sgr(coloured).find('\x1b') == std::string::npos);
    }
}
