/*
 * Compares the wording of the request, the errors and the shared-file message with whole expected
 * strings, so any change of text shows up here. The values are built in memory and the file names
 * need not exist. Control characters are planted in paths and reasons to prove that they come out
 * as visible escapes, and the styled spans are checked apart from the text.
 */
#include "bin/kilnpack/report.hpp"

#include "bin/kilnpack/request_check.hpp"

#include <doctest/doctest.h>

#include <string>
#include <utility>
#include <vector>

using fernhollow::ToolError;

TEST_CASE("describe_request: one fact per line, texts quoted and escaped")
{
    const fernhollow::KilnpackOptions options{
        .inputs = {{"client_portal.dat", "eor/portal"}, {"bad\x1b[2Jname\n.dat", std::nullopt}},
        .output = "out \"x\".qpx",
        .profile = fernhollow::ArchiveProfile::Boot,
        .boot_landblock = 0xA9B4,
    };
    // With no archives passed, each input line ends after its path or namespace. The landblock is
    // printed twice from one value: 0xA9B4 is 43444.
    CHECK(kilnpack::describe_request(options) == "output: \"out \\\"x\\\".qpx\"\n"
                                                 "profile: boot\n"
                                                 "boot-landblock: 0xA9B4 (43444)\n"
                                                 "input: \"client_portal.dat\" namespace \"eor/portal\"\n"
                                                 "input: \"bad\\u{1b}[2Jname\\n.dat\"\n");
}

TEST_CASE("describe_error: what could not be read or written and why, escaped, other errors as sentences")
{
    using fernhollow::ToolError;
    // The first row must come through word for word, the next two put a path and a reason into
    // fixed words, and the last has no wording of its own in describe_error and falls through to
    // the library's sentence.
    const std::vector<std::pair<ToolError, std::string>> table{
        {ToolError{ToolError::Validation{"kilnpack requires at least one input and one output path"}},
         "kilnpack requires at least one input and one output path"},
        {ToolError{ToolError::DatOpen{"bad\x1b[2J\".dat", "No such file or directory"}},
         R"(cannot read input "bad\u{1b}[2J\".dat": No such file or directory)"},
        {ToolError{ToolError::QpxWrite{"out/x.qpx", "a reason\r\nover two lines"}},
         R"(cannot write output "out/x.qpx": a reason\r\nover two lines)"},
        {ToolError{ToolError::AssetDerivation{"no mesh"}}, "cannot derive an asset: no mesh"},
    };
    for (const auto& [error, shown] : table) CHECK(kilnpack::describe_error(error).text == shown);

    // The file that could not be read or written is the offending text.
    const auto described = kilnpack::describe_error(table[1].first);
    // REQUIRE ends the test here if the count is wrong, since the lines below index the first
    // span.
    REQUIRE(described.spans.size() == 1);
    // The span is measured in the finished text: it starts after the 18 characters of "cannot read
    // input " and takes in the quotes and the escapes.
    CHECK(described.text.substr(described.spans[0].offset, described.spans[0].length) == R"("bad\u{1b}[2J\".dat")");
    CHECK(described.spans[0].style == fernhollow::cli::TextStyle::Offending);
}

TEST_CASE("describe_request: each input with its kind, its files and its iteration")
{
    using fernhollow::DatKind;
    // Profile and landblock are left out, so the expected text also pins their defaults, full and
    // 0xA9B4.
    const fernhollow::KilnpackOptions options{
        .inputs = {{"client_portal.dat", "eor/portal"},
                   {"client_cell_1.dat", std::nullopt},
                   {"a.dat", std::nullopt},
                   {"b.dat", std::nullopt}},
        .output = "bundle.qpx",
    };
    // One archive for each input, in the same order. The rows cover a complete record, an
    // incomplete one, none at all, and a record numbered 0, which must not read as a missing one.
    // The file counts 1 and 0 check the singular and the plural. The ranges in a record never
    // reach the text.
    const std::vector<kilnpack::InputArchive> archives{
        {DatKind::Portal, 79694, fernhollow::DatIteration{2072, true, {{1, 2072}}}},
        {DatKind::Cell, 805348, fernhollow::DatIteration{982, false, {{1, 900}, {950, 1031}}}},
        {DatKind::Unknown, 1, std::nullopt},
        {DatKind::Local, 0, fernhollow::DatIteration{0, true, {}}},
    };
    CHECK(kilnpack::describe_request(options, archives) ==
          "output: \"bundle.qpx\"\nprofile: full\nboot-landblock: 0xA9B4 (43444)\n"
          "input: \"client_portal.dat\" namespace \"eor/portal\" (portal, 79694 files, iteration 2072)\n"
          "input: \"client_cell_1.dat\" (cell, 805348 files, iteration 982, incomplete)\n"
          "input: \"a.dat\" (unknown, 1 file, no iteration record)\n"
          "input: \"b.dat\" (local, 0 files, iteration 0)\n");
}

TEST_CASE("describe_problem and describe_shared_file: the input named, and what is wrong with it in words")
{
    using fernhollow::DatError;
    // The first three rows are archive faults, worded as the input's name followed by a predicate;
    // the last is a ToolError, which describe_problem hands to describe_error. The third row's
    // fault has control characters in both the path and the detail, and both must be escaped.
    const std::vector<std::pair<kilnpack::FileProblem, std::string>> table{
        {kilnpack::ArchiveFault{"notes.txt", DatError::InvalidMagic{"6e 6f 74 65"}},
         R"(input "notes.txt" is not a DAT archive: no archive signature at offset 0x140)"},
        {kilnpack::ArchiveFault{"client_portal.dat",
                                DatError::BinaryRead{{"its header says 902823936 bytes, the file holds 1024", 1024}}},
         R"(input "client_portal.dat" is truncated: its header says 902823936 bytes, the file holds 1024)"},
        {kilnpack::ArchiveFault{"bad\x1b.dat", DatError::Corruption{"the block at 0x400\x1b[2J\nis marked free"}},
         R"(input "bad\u{1b}.dat" is damaged: the block at 0x400\u{1b}[2J\nis marked free)"},
        {ToolError{ToolError::DatOpen{"gone.dat", "No such file or directory"}},
         R"(cannot read input "gone.dat": No such file or directory)"},
    };
    for (const auto& [problem, shown] : table) CHECK(kilnpack::describe_problem(problem).text == shown);
    const auto described = kilnpack::describe_problem(table[0].first);
    REQUIRE(described.spans.size() == 1);
    CHECK(described.text.substr(described.spans[0].offset, described.spans[0].length) == R"("notes.txt")");

    // The clash is between the first and third inputs, with another between them, so the message
    // is right only if both indices are looked up.
    const fernhollow::KilnpackOptions options{
        .inputs = {{"a.dat", "eor"}, {"b.dat", std::nullopt}, {"c.dat", "eor"}},
        .output = "out.qpx",
    };
    const auto shared = kilnpack::describe_shared_file(options, {0, 2, {"eor", 0x0100000A}});
    CHECK(shared.text == R"(inputs "a.dat" and "c.dat" both hold file 0x0100000A for namespace "eor"; )"
                         "one archive cannot hold it twice");
    // One span for each of the two paths; the file id and the namespace stay unmarked.
    CHECK(shared.spans.size() == 2);
}
