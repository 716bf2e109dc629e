// The kilnpack program as people run it: streams, exit statuses and what it prints.
#include "run_process.hpp"

#include <doctest/doctest.h>

#include <vector>

using kilnpack::tests::ProcessResult;
using kilnpack::tests::run_process;
using Argv = std::vector<std::string>;

namespace {

constexpr int usage_error = 2;

ProcessResult kilnpack_with(const Argv& args)
{
    return run_process(KILNPACK_EXECUTABLE, args);
}

void check_rejected(const ProcessResult& result, std::string_view reason)
{
    CAPTURE(result.err);
    CHECK(result.exit_status == usage_error);
    CHECK(result.out.empty());
    CHECK(result.err.starts_with("error: "));
    CHECK(result.err.find(reason) != std::string::npos);
    CHECK(result.err.ends_with("\n\nFor more information, try '--help'.\n"));
}

}  // namespace

TEST_CASE("kilnpack: help and version on stdout, exit 0")
{
    const auto help = kilnpack_with({"--help"});
    CHECK(help.exit_status == 0);
    CHECK(help.err.empty());
    CHECK(help.out.starts_with("Strips one or more Asheron's Call DAT files into a namespace-aware QPX archive\n"));
    CHECK(help.out.find("          - boot: Phase 5.0 obj 8") != std::string::npos);
    CHECK(kilnpack_with({"-h"}).out == help.out);

    for (const auto* flag : {"--version", "-V"}) {
        const auto version = kilnpack_with({flag});
        CHECK(version.exit_status == 0);
        CHECK(version.out == "fernhollow-tools 0.1.0\n");
        CHECK(version.err.empty());
    }
}

TEST_CASE("kilnpack: a valid command line prints the request")
{
    const std::vector<std::pair<Argv, std::string>> table{
        {{"portal.dat", "portal.qpx"},
         "output: \"portal.qpx\"\nprofile: full\nboot-landblock: 0xA9B4 (43444)\ninput: \"portal.dat\"\n"},
        {{"portal.dat", "derived=test.qpx"},
         "output: \"derived=test.qpx\"\nprofile: full\nboot-landblock: 0xA9B4 (43444)\ninput: \"portal.dat\"\n"},
        {{"eor/portal=client_portal.dat", "eor/cell=client_cell_1.dat", "bundle.qpx", "--profile", "full"},
         "output: \"bundle.qpx\"\nprofile: full\nboot-landblock: 0xA9B4 (43444)\n"
         "input: \"client_portal.dat\" namespace \"eor/portal\"\n"
         "input: \"client_cell_1.dat\" namespace \"eor/cell\"\n"},
        {{"a.dat", "b.qpx", "--profile", "boot", "--boot-landblock", "0x00c0ffee"},
         "output: \"b.qpx\"\nprofile: boot\nboot-landblock: 0xC0FFEE (12648430)\ninput: \"a.dat\"\n"},
        // Control characters of an argument never reach the terminal raw.
        {{"ns\x1b]0;pwned\x07=a\n.dat", "out\r.qpx"},
         "output: \"out\\r.qpx\"\nprofile: full\nboot-landblock: 0xA9B4 (43444)\n"
         "input: \"a\\n.dat\" namespace \"ns\\u{1b}]0;pwned\\u{07}\"\n"},
    };
    for (const auto& [args, request] : table) {
        const auto result = kilnpack_with(args);
        CAPTURE(result.err);
        CHECK(result.exit_status == 0);
        CHECK(result.out == request);
        CHECK(result.err.empty());
    }
}

TEST_CASE("kilnpack: rejected command lines go to stderr with exit status 2")
{
    const std::vector<std::pair<Argv, std::string_view>> table{
        {{"a", "b", "--boot-landblock", "0xZZ"}, R"(invalid hex u32 "0xZZ": invalid digit found in string)"},
        {{"--profile", "Full", "a", "b"}, "tip: a similar value exists: 'full'"},
        {{"portal.dat"}, "at least 2 values required"},
        {{}, "the following required argument was not provided"},
        {{"a", "b", "--frobnicate"}, R"(unexpected argument "--frobnicate" found)"},
        {{"a", "b\xFF"}, R"(invalid UTF-8 in argument 2 at byte 1: "b\xff")"},
        {{"portal.dat", "portal.dat"}, R"(output path "portal.dat" is also input "portal.dat")"},
        {{"a.dat", "./a.dat"}, R"(output path "./a.dat" is also input "a.dat")"},
    };
    for (const auto& [args, reason] : table) check_rejected(kilnpack_with(args), reason);
}

TEST_CASE("kilnpack: usage lines name the program as invoked, and stderr stays clean of control bytes")
{
    const auto result = kilnpack_with({"a\x1b[2J"});
    check_rejected(result, "\n\nUsage: kilnpack [OPTIONS] <[NAMESPACE=]DAT ... QPX>...\n");
    CHECK(kilnpack_with({"--profile", "x\x1b[2J", "a", "b"}).err.find('\x1b') == std::string::npos);
    CHECK(kilnpack_with({"a", "b", "\x1b[2J\xFF"}).err.find('\x1b') == std::string::npos);
}
