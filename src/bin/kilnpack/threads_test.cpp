#include "cli.hpp"

#include <doctest/doctest.h>

#include <latch>
#include <thread>
#include <vector>

namespace {

// Everything one thread sees of the front end, to compare across threads.
struct Observed {
    std::string help;
    std::vector<std::string> paths;
    fernhollow::ArchiveProfile profile{};
    std::uint32_t landblock{};
    std::string rejection;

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
    const auto rejected = kilnpack::parse_args({"kilnpack", "a", "b", "--profile", "Full"});
    seen.rejection = rejected ? "accepted" : rejected.error().message;
    return seen;
}

}  // namespace

TEST_CASE("the front end gives every thread the same answers when used from many at once")
{
    constexpr std::size_t thread_count = 8;
    std::vector<Observed> seen(thread_count);
    std::latch start{thread_count};
    std::vector<std::thread> threads;
    threads.reserve(thread_count);
    for (auto& slot : seen) {
        threads.emplace_back([&slot, &start] {
            start.arrive_and_wait();  // the first build of the command races in every thread
            for (int round = 0; round < 5; ++round) slot = observe();
        });
    }
    for (auto& thread : threads) thread.join();
    const auto expected = observe();
    CHECK(expected.profile == fernhollow::ArchiveProfile::Full);
    CHECK(expected.help.find("[default: full]") != std::string::npos);
    CHECK(expected.rejection.find("a similar value exists: 'full'") != std::string::npos);
    for (const auto& observed : seen) CHECK(observed == expected);
}
