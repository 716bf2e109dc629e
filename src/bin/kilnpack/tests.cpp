// The front end's unit tests: the test table, ordered by name.
#include "bin/kilnpack/cli.hpp"
#include "bin/kilnpack/help_checks.hpp"
#include "bin/kilnpack/test_support.hpp"

namespace {

using fernhollow::ArchiveProfile;
using kilnpack::tests::expect_ok;
using Namespace = std::optional<std::string>;

TEST_CASE("tests::args_default_profile_is_full")
{
    // Each test takes the command's own two steps, parse_args and then into_options; expect_ok
    // ends the test with the error's text if either fails, so the checks below always have a value
    // to look at.
    auto args = expect_ok(kilnpack::parse_args({"kilnpack", "portal.dat", "portal.qpx"}), "default args should parse");
    const auto options = expect_ok(kilnpack::into_options(std::move(args)), "args should convert into options");
    REQUIRE(options.profile == ArchiveProfile::Full);
    REQUIRE(options.inputs.size() == 1U);
    REQUIRE(options.inputs[0].path == std::filesystem::path{"portal.dat"});
    // Namespace{} is an empty optional: an input without "=" gets no namespace, which differs from
    // an empty one.
    REQUIRE(options.inputs[0].namespace_ == Namespace{});
    REQUIRE(options.output == std::filesystem::path{"portal.qpx"});
}

TEST_CASE("tests::args_parse_multiple_inputs_with_explicit_namespaces")
{
    // The last positional is the output and those before it are inputs, even with an option after
    // them. Each input splits at its "=", so "eor/cell=client_cell_1.dat" gives the namespace
    // "eor/cell".
    auto args = expect_ok(kilnpack::parse_args({"kilnpack", "eor/portal=client_portal.dat",
                                                "eor/cell=client_cell_1.dat", "bundle.qpx", "--profile", "full"}),
                          "multi-input args should parse");
    const auto options = expect_ok(kilnpack::into_options(std::move(args)), "args should convert into options");
    REQUIRE(options.profile == ArchiveProfile::Full);
    REQUIRE(options.inputs.size() == 2U);
    REQUIRE(options.inputs[0].namespace_ == Namespace{"eor/portal"});
    REQUIRE(options.inputs[1].namespace_ == Namespace{"eor/cell"});
    REQUIRE(options.output == std::filesystem::path{"bundle.qpx"});
}

TEST_CASE("tests::cli_help_describes_positional_io")
{
    // The check returns the first problem's text, or nothing when the help is as expected.
    if (const auto problem = kilnpack::tests::first_help_problem(kilnpack::render_long_help())) FAIL(*problem);
}

TEST_CASE("tests::output_path_is_not_parsed_as_namespaced_input")
{
    auto args = expect_ok(kilnpack::parse_args({"kilnpack", "portal.dat", "derived=test.qpx"}), "args should parse");
    const auto options = expect_ok(kilnpack::into_options(std::move(args)), "args should convert into options");
    REQUIRE(options.inputs.size() == 1U);
    REQUIRE(options.inputs[0].path == std::filesystem::path{"portal.dat"});
    // The "=" stays in the name; were the output split like an input, this would be "test.qpx".
    REQUIRE(options.output == std::filesystem::path{"derived=test.qpx"});
}

}  // namespace
