#include "report.hpp"

#include <doctest/doctest.h>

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
