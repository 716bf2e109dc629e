// The kilnpack program as people run it: streams, exit statuses and what it prints.
#include "run_process.hpp"
#include "scratch_folder.hpp"

#include <doctest/doctest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using kilnpack::tests::ProcessResult;
using kilnpack::tests::run_process;
using kilnpack::tests::ScratchFolder;
using kilnpack::tests::StandardOutput;
using Argv = std::vector<std::string>;

namespace {

constexpr int failure = 1;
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

TEST_CASE("kilnpack: a valid command line with readable inputs prints the request")
{
    const ScratchFolder scratch;
    for (const auto* name : {"portal.dat", "client_portal.dat", "client_cell_1.dat", "a.dat", "a\n.dat"}) {
        scratch.file(name);
    }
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

TEST_CASE("kilnpack: inputs it cannot read and an output it cannot write fail with a line each, exit 1")
{
    const ScratchFolder scratch;
    scratch.file("a.dat");
    scratch.folder("folder");
    fs::create_symlink("nowhere.dat", "dangling.dat");
    const auto before = scratch.listing();
    const auto missing = std::make_error_code(std::errc::no_such_file_or_directory).message();
    const auto is_folder = std::make_error_code(std::errc::is_a_directory).message();

    const auto result = kilnpack_with({"missing.dat", "a.dat", "ns=folder", "dangling.dat", "bad\x1b.dat", "."});
    CHECK(result.exit_status == failure);
    CHECK(result.out.empty());
    CHECK(result.err == "error: cannot read input \"missing.dat\": " + missing + "\n" +
                            "error: cannot read input \"folder\": " + is_folder + "\n" +
                            "error: cannot read input \"dangling.dat\": " + missing + "\n" +
                            "error: cannot read input \"bad\\u{1b}.dat\": " + missing + "\n" +
                            "error: cannot write output \".\": " + is_folder + "\n");

    const auto output = kilnpack_with({"a.dat", "missing/out.qpx"});
    CHECK(output.exit_status == failure);
    CHECK(output.err == "error: cannot write output \"missing/out.qpx\": " + missing + "\n");
    CHECK(scratch.listing() == before);
}

TEST_CASE("kilnpack: an output that is an input's file by another name is refused, exit 2; others are kept as they are")
{
    const ScratchFolder scratch;
    scratch.file("a.dat");
    scratch.file("sub/b.dat");
    scratch.file("old.qpx", "kept");
    fs::create_symlink("a.dat", "link.dat");
    fs::create_hard_link("a.dat", "hard.dat");
    fs::create_directory_symlink("sub", "linked");
    const auto absolute = (scratch.path() / "a.dat").string();

    const std::vector<std::pair<Argv, std::string>> refused{
        {{"a.dat", absolute}, R"(output path ")" + absolute + R"(" is also input "a.dat")"},
        {{"a.dat", "link.dat"}, R"(output path "link.dat" is also input "a.dat")"},
        {{"a.dat", "hard.dat"}, R"(output path "hard.dat" is also input "a.dat")"},
        {{"sub/b.dat", "linked/b.dat"}, R"(output path "linked/b.dat" is also input "sub/b.dat")"},
    };
    for (const auto& [args, reason] : refused) check_rejected(kilnpack_with(args), reason);

    const auto replaced = kilnpack_with({"a.dat", "old.qpx"});
    CHECK(replaced.exit_status == 0);
    CHECK(replaced.out.starts_with("output: \"old.qpx\"\n"));
    std::ostringstream kept;
    kept << std::ifstream{"old.qpx"}.rdbuf();
    CHECK(kept.str() == "kept");  // checked, not opened for writing
}

TEST_CASE("kilnpack: output that cannot be written is a failure, exit 1")
{
    const ScratchFolder scratch;
    scratch.file("a.dat");
    for (const auto& args : {Argv{"--help"}, Argv{"--version"}, Argv{"a.dat", "b.qpx"}}) {
        CAPTURE(args.front());
        const auto full = run_process(KILNPACK_EXECUTABLE, args, StandardOutput::FullDevice);
        CHECK(full.exit_status == failure);
        CHECK(full.err == "error: cannot write to standard output: " +
                              std::make_error_code(std::errc::no_space_on_device).message() + "\n");
        const auto closed = run_process(KILNPACK_EXECUTABLE, args, StandardOutput::Closed);
        CHECK(closed.exit_status == failure);
        CHECK(closed.err.starts_with("error: cannot write to standard output: "));
    }
}
