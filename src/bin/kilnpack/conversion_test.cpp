/*
 * Pins down how an input text splits and how a list of paths becomes options. A table covers the
 * splitting alone; the other cases run whole argument sets through the conversion, once with
 * success and once for each list that is too short.
 */
#include "bin/kilnpack/cli.hpp"
#include "bin/kilnpack/test_support.hpp"

#include <vector>

using fernhollow::ArchiveProfile;
using fernhollow::DatInputSpec;
using fernhollow::ToolError;
using kilnpack::tests::expect_error;
using kilnpack::tests::expect_ok;
using kilnpack::tests::validation_message;
using Namespace = std::optional<std::string>;

namespace {

// The profile and landblock are fixed here so that the conversion test can see both arrive
// unchanged.
kilnpack::Args args_with(std::vector<std::string> paths)
{
    return {std::move(paths), ArchiveProfile::Micro, 0x1234};
}

}  // namespace

TEST_CASE("InputArg::parse: a namespace only with text on both sides of the first '='")
{
    struct Row {
        std::string_view text;
        Namespace namespace_;
        std::string_view path;
    };
    // Only the first sign counts, and both its sides must have text: "a==b" splits at index 1 and
    // leaves the path "=b", while "==" has its first sign at index 0 and stays whole.
    const std::vector<Row> table{
        {"portal.dat", std::nullopt, "portal.dat"},
        {"eor/portal=client_portal.dat", "eor/portal", "client_portal.dat"},
        {"a=b=c", "a", "b=c"},
        {"=portal.dat", std::nullopt, "=portal.dat"},
        {"ns=", std::nullopt, "ns="},
        {"=", std::nullopt, "="},
        {"==", std::nullopt, "=="},
        {"a==b", "a", "=b"},
        {"eor/portal", std::nullopt, "eor/portal"},
        {"my ns.v2=dir/a b.dat", "my ns.v2", "dir/a b.dat"},
        {"", std::nullopt, ""},
    };
    for (const auto& row : table) {
        CAPTURE(row.text);
        const auto input = kilnpack::InputArg::parse(row.text);
        CHECK(input.namespace_ == row.namespace_);
        CHECK(input.path == row.path);
    }
}

TEST_CASE("into_options: the last path is the output, the others are inputs in order")
{
    // The output contains a sign on purpose: it must stay "derived=out.qpx" and not lose "derived"
    // as a namespace, while the input "x=y=z" does split.
    const auto options = expect_ok(kilnpack::into_options(args_with(
                                       {"eor/portal=p.dat", "p.dat", "eor/portal=p.dat", "x=y=z", "derived=out.qpx"})),
                                   "args should convert into options");
    const std::vector<DatInputSpec> inputs{
        {"p.dat", "eor/portal"}, {"p.dat", std::nullopt}, {"p.dat", "eor/portal"}, {"y=z", "x"}};
    CHECK(options.inputs == inputs);  // duplicates kept, order kept
    CHECK(options.output == std::filesystem::path{"derived=out.qpx"});
    CHECK(options.profile == ArchiveProfile::Micro);
    CHECK(options.boot_landblock == 0x1234U);
}

TEST_CASE("into_options: fewer than two paths is a Validation error")
{
    // The empty list matters as much as the single path, because there is then no last element to
    // take as the output.
    for (const auto& paths : {std::vector<std::string>{}, std::vector<std::string>{"portal.dat"}}) {
        const auto error = expect_error(kilnpack::into_options(args_with(paths)), "too few paths should be rejected");
        CHECK(validation_message(error) == "kilnpack requires at least one input and one output path");
    }
}
