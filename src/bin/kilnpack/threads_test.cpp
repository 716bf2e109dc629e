/*
 * Gathers the help, one accepted command line and one rejected one into a single value, in many
 * threads at once, and compares each result with one made afterwards in the test's own thread.
 */
#include "bin/kilnpack/cli.hpp"
#include "support/at_once.hpp"

#include <doctest/doctest.h>

#include <vector>

namespace {

// Everything one thread sees of the front end, to compare across threads.
struct Observed {
    std::string help;
    std::vector<std::string> paths;
    fernhollow::ArchiveProfile profile{};
    std::uint32_t landblock{};
    std::string rejection;

    // Being defaulted, this compares every field, so a field added above joins the comparison by
    // itself.
    friend bool operator==(const Observed&, const Observed&) = default;
};

Observed observe()
{
    Observed seen;
    seen.help = kilnpack::render_long_help();
    if (auto args = kilnpack::parse_args({"kilnpack", "eor/portal=p.dat", "out.qpx"})) {
        seen.paths = args->paths;
        seen.profile = args->profile;
        seen.landblock = args->boot_landblock;
    }
    // Values are matched by case: "Full" is refused and the message suggests 'full'.
    const auto rejected = kilnpack::parse_args({"kilnpack", "a", "b", "--profile", "Full"});
    seen.rejection = rejected ? "accepted" : rejected.error().message;
    return seen;
}

}  // namespace

TEST_CASE("the front end gives every thread the same answers when used from many at once")
{
    // The first build of the command races in every thread.
    const auto seen = fernhollow::tests::observed_at_once(8, 5, observe);
    // Made after the threads have run; made before them, it would build the command first and
    // leave them nothing to race for.
    const auto expected = observe();
    // Equal answers could still all be wrong, so the reference itself is checked too.
    CHECK(expected.profile == fernhollow::ArchiveProfile::Full);
    CHECK(expected.help.find("[default: full]") != std::string::npos);
    CHECK(expected.rejection.find("a similar value exists: 'full'") != std::string::npos);
    for (const auto& observed : seen) CHECK(observed == expected);
}
