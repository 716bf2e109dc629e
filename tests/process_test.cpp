// The kilnpack program as people run it: streams, exit statuses and what it prints.
#include "support/dat_writer.hpp"
#include "support/file_contents.hpp"
#include "support/run_process.hpp"
#include "support/scratch_folder.hpp"
#include "support/without_sgr.hpp"
#include "tools/escape.hpp"
#include "tools/path_text.hpp"
#include "tools/version.hpp"

#include <doctest/doctest.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using fernhollow::tests::file_contents;
using fernhollow::tests::ProcessResult;
using fernhollow::tests::run_process;
using fernhollow::tests::ScratchFolder;
using fernhollow::tests::StandardOutput;
using fernhollow::tests::this_platform;
using fernhollow::tests::without_sgr;
using Argv = std::vector<std::string>;

namespace {

// What every input of these tests holds: a portal archive of the tests' writer.
const std::string& portal_archive()
{
    // Built on the first call and kept for the rest of the run, since nearly every test here asks
    // for it. The reference stays valid because the string is static.
    static const auto bytes = fernhollow::tests::portal_sample();
    return bytes;
}

// Inputs or outputs that cannot be used end with 1, a command line that asks for something
// impossible ends with 2; the tests below keep the two apart.
constexpr int failure = 1;
constexpr int usage_error = 2;

ProcessResult kilnpack_with(const Argv& args)
{
    return run_process(KILNPACK_EXECUTABLE, args);
}

// For command lines that are accepted: the request is the whole of standard output, compared byte
// for byte, and standard error stays empty.
void check_request(const ProcessResult& result, std::string_view request)
{
    CAPTURE(result.err);
    CHECK(result.exit_status == 0);
    CHECK(result.out == request);
    CHECK(result.err.empty());
}

// The help as a program started by `name` shows it; the expected file holds the help rendered under the
// command's own name.
std::string help_invoked_as(std::string_view name)
{
    auto help = file_contents(KILNPACK_EXPECTED_HELP);
    constexpr std::string_view own = "\nUsage: fernhollow-tools ";
    const auto at = help.find(own);
    // Stops the test if the expected file has no such line; replacing at npos would throw and hide
    // the reason.
    REQUIRE(at != std::string::npos);
    // The 8 skips the newline and "Usage: ". The whole piece is 25 characters long, so 25 - 9 = 16
    // is the length of "fernhollow-tools", and the space after it stays. "kp" thus turns the line
    // into "Usage: kp ", with the rest of the help untouched.
    return help.replace(at + 8, own.size() - 9, name);
}

// Requires the exact frame around the reason: "error: " in front, the pointer to the help at the
// end and nothing on standard output, so a script that reads the request gets none from a refused
// line.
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

TEST_CASE("kilnpack: help and version on stdout, exit 0, the help the same bytes everywhere")
{
    const auto help = kilnpack_with({"--help"});
    CHECK(help.exit_status == 0);
    CHECK(help.err.empty());
    // One comparison against a file kept with the tests pins every byte, and the short flag is
    // then held to the same output.
    CHECK(help.out == help_invoked_as("kilnpack"));  // no \r\n, no code page
    CHECK(kilnpack_with({"-h"}).out == help.out);

    for (const auto* flag : {"--version", "-V"}) {
        const auto version = kilnpack_with({flag});
        CHECK(version.exit_status == 0);
        CHECK(version.out == "fernhollow-tools " + std::string{fernhollow::package_version} + "\n");
        CHECK(version.err.empty());
    }
}

TEST_CASE("kilnpack: a valid command line with readable inputs prints the request")
{
    const ScratchFolder scratch;
    // The inputs have to exist, since the request states what was read from each one: its kind,
    // its number of files and its iteration.
    for (const auto* name : {"portal.dat", "client_portal.dat", "a.dat"}) scratch.file(name, portal_archive());
    scratch.file("client_cell_1.dat", fernhollow::tests::cell_sample());
    // The last name is the output, even with an '=' in it: "derived=test.qpx" is not split into a
    // namespace and a path. Options may stand after the names. Without --boot-landblock the value
    // is 0xA9B4, shown in decimal too, and 0x00c0ffee comes back as 0xC0FFEE, without its leading
    // zeros and in capitals.
    const std::vector<std::pair<Argv, std::string>> table{
        {{"portal.dat", "portal.qpx"},
         "output: \"portal.qpx\"\nprofile: full\nboot-landblock: 0xA9B4 (43444)\ninput: \"portal.dat\" (portal, 21 "
         "files, iteration 2072)\n"},
        {{"portal.dat", "derived=test.qpx"},
         "output: \"derived=test.qpx\"\nprofile: full\nboot-landblock: 0xA9B4 (43444)\n"
         "input: \"portal.dat\" (portal, 21 files, iteration 2072)\n"},
        {{"eor/portal=client_portal.dat", "eor/cell=client_cell_1.dat", "bundle.qpx", "--profile", "full"},
         "output: \"bundle.qpx\"\nprofile: full\nboot-landblock: 0xA9B4 (43444)\n"
         "input: \"client_portal.dat\" namespace \"eor/portal\" (portal, 21 files, iteration 2072)\n"
         "input: \"client_cell_1.dat\" namespace \"eor/cell\" (cell, 9 files, iteration 982)\n"},
        {{"a.dat", "b.qpx", "--profile", "boot", "--boot-landblock", "0x00c0ffee"},
         "output: \"b.qpx\"\nprofile: boot\nboot-landblock: 0xC0FFEE (12648430)\ninput: \"a.dat\" (portal, 21 files, "
         "iteration 2072)\n"},
        // Quotes, blanks and backslashes arrive as typed, through any platform's command line.
        {{R"(a "b\" c\=a.dat)", "--profile=micro", "out put.qpx"},
         "output: \"out put.qpx\"\nprofile: micro\nboot-landblock: 0xA9B4 (43444)\n"
         R"(input: "a.dat" namespace "a \"b\\\" c\\" (portal, 21 files, iteration 2072))"
         "\n"},
    };
    for (const auto& [args, request] : table) check_request(kilnpack_with(args), request);

    // Control characters of an argument never reach the terminal raw, where a file may be named so.
    if (scratch.try_file("a\n.dat", portal_archive())) {
        check_request(
            kilnpack_with({"ns\x1b]0;pwned\x07=a\n.dat", "out\r.qpx"}),
            "output: \"out\\r.qpx\"\nprofile: full\nboot-landblock: 0xA9B4 (43444)\n"
            "input: \"a\\n.dat\" namespace \"ns\\u{1b}]0;pwned\\u{07}\" (portal, 21 files, iteration 2072)\n");
    }
    // Nor do the characters that reorder a line as it is shown: U+202E makes "gpj.dat" read as another name.
    scratch.file("\u202Egpj.dat", portal_archive());
    // U+2028 in the namespace and U+202E in the file name are escaped by number as well, though
    // neither is a control character.
    check_request(kilnpack_with({"eor\u2028x=\u202Egpj.dat", "out.qpx"}),
                  "output: \"out.qpx\"\nprofile: full\nboot-landblock: 0xA9B4 (43444)\n"
                  "input: \"\\u{202e}gpj.dat\" namespace \"eor\\u{2028}x\" (portal, 21 files, iteration 2072)\n");
}

TEST_CASE("kilnpack: names beyond ASCII arrive and leave as the same UTF-8 bytes on every platform")
{
    const ScratchFolder scratch;
    for (const auto* name : {"caf\u00e9.dat", "\u2014.dat", "\u6f22\u5b57.dat", "\uff02a\uff02.dat"})
        scratch.file(name, portal_archive());
    // The names go in as code points and are expected back as bytes written out by hand, so a
    // wrong conversion cannot cancel itself out: U+1F525 must arrive as F0 9F 94 A5. One literal
    // is split before its "a" because the letter would otherwise be read as another digit of the
    // \x82 before it.
    check_request(kilnpack_with({"caf\u00e9.dat", "eor/portal=\u2014.dat", "\u6f22\u5b57.dat", "\uff02a\uff02.dat",
                                 "\U0001F525.qpx"}),
                  "output: \"\xF0\x9F\x94\xA5.qpx\"\nprofile: full\nboot-landblock: 0xA9B4 (43444)\n"
                  "input: \"caf\xC3\xA9.dat\" (portal, 21 files, iteration 2072)\n"
                  "input: \"\xE2\x80\x94.dat\" namespace \"eor/portal\" (portal, 21 files, iteration 2072)\n"
                  "input: \"\xE6\xBC\xA2\xE5\xAD\x97.dat\" (portal, 21 files, iteration 2072)\n"
                  "input: \"\xEF\xBC\x82"
                  "a\xEF\xBC\x82.dat\" (portal, 21 files, iteration 2072)\n");  // fullwidth quotes stay what they are
}

TEST_CASE("kilnpack: rejected command lines go to stderr with exit status 2")
{
    // No scratch folder and no files: these lines are refused before any input is opened. In the
    // surrogate's row the argument is the second after the program's name, and its "b" is byte 0,
    // so the first bad byte is byte 1. The last row shows that "./a.dat" and "a.dat" are matched
    // as paths, though neither exists.
    std::vector<std::pair<Argv, std::string_view>> table{
        {{"a", "b", "--boot-landblock", "0xZZ"}, R"(invalid hex u32 "0xZZ": invalid digit found in string)"},
        {{"--profile", "Full", "a", "b"}, "tip: a similar value exists: 'full'"},
        {{"portal.dat"}, "at least 2 values required"},
        {{}, "the following required argument was not provided"},
        {{"a", "b", "--frobnicate"}, R"(unexpected argument "--frobnicate" found)"},
        {{"a", "b", "/abs/dir/out.qpx", "--prof", "full"}, "tip: a similar argument exists: '--profile'"},
        // An unpaired surrogate: the one thing a Windows command line holds that UTF-8 cannot.
        {{"a", "b\xED\xA0\x80"}, R"(invalid UTF-8 in argument 2 at byte 1: "b\xed\xa0\x80")"},
        {{"portal.dat", "portal.dat"}, R"(output path "portal.dat" is also input "portal.dat")"},
        {{"a.dat", "./a.dat"}, R"(output path "./a.dat" is also input "a.dat")"},
    };
    // A lone 0xFF can be passed only where arguments are raw bytes, so this row is added at run
    // time.
    if (this_platform.arguments_are_bytes) {
        table.push_back({{"a", "b\xFF"}, R"(invalid UTF-8 in argument 2 at byte 1: "b\xff")"});
    }
    for (const auto& [args, reason] : table) check_rejected(kilnpack_with(args), reason);
}

TEST_CASE("kilnpack: usage lines name the program as invoked, and stderr stays clean of control bytes")
{
    // One name where two are needed, with an escape sequence in it. The error has to complain of
    // the number of values and show the usage line.
    const auto result = kilnpack_with({"a\x1b[2J"});
    check_rejected(result, "\n\nUsage: kilnpack [OPTIONS] <[NAMESPACE=]DAT ... QPX>...\n");
    // An escape character may arrive through a rejected value or, in the next check, through an
    // argument that is not even valid UTF-8. Both routes into the error text have to be escaped,
    // so they are tried separately.
    CHECK(kilnpack_with({"--profile", "x\x1b[2J", "a", "b"}).err.find('\x1b') == std::string::npos);
    CHECK(kilnpack_with({"a", "b", "\x1b[2J\xED\xA0\x80"}).err.find('\x1b') == std::string::npos);
    if (this_platform.arguments_are_bytes) {
        CHECK(kilnpack_with({"a", "b", "\x1b[2J\xFF"}).err.find('\x1b') == std::string::npos);
    }
}

TEST_CASE("kilnpack: the help's usage line names the program as it was started, as the errors' usage lines do")
{
    // Each row is the name the program is started under and the name it should show: the folders
    // in front are dropped, an .exe ending goes whatever its case while the name keeps its own,
    // and bytes that are no UTF-8 are shown as escapes.
    const std::vector<std::pair<std::string, std::string>> table{
        {"kp", "kp"},
        {"/opt/tools/kp", "kp"},
        {"KP.EXE", "KP"},
        {"k\xED\xA0\x80p.exe", R"(k\xed\xa0\x80p)"},  // a Windows name may hold an unpaired surrogate
    };
    for (const auto& [name, shown] : table) {
        CAPTURE(name);
        // The last argument sets only the name the program is told it was started by; the file
        // that runs is the same in every row.
        const auto help = run_process(KILNPACK_EXECUTABLE, {"--help"}, StandardOutput::Captured, name);
        CHECK(help.exit_status == 0);
        CHECK(help.out == help_invoked_as(shown));
        // One name alone is too few, which makes the error print its usage line. It has to agree
        // with the help for each way of starting the program.
        const auto rejected = run_process(KILNPACK_EXECUTABLE, {"a"}, StandardOutput::Captured, name);
        check_rejected(rejected, "\n\nUsage: " + shown + " [OPTIONS] <[NAMESPACE=]DAT ... QPX>...\n");
    }

    const ScratchFolder scratch;
    // Here the name is not handed over but comes from the path that is run. It must be the link's
    // name, kp, and not that of the file the link leads to. Skipped where no link can be made.
    if (scratch.symlink(KILNPACK_EXECUTABLE, "kp")) {
        CHECK(run_process(fernhollow::path_to_utf8(scratch.path() / "kp"), {"-h"}).out == help_invoked_as("kp"));
    }
}

TEST_CASE("kilnpack: a file whose name begins with '-' is passed after '--', as the tip for it says")
{
    const ScratchFolder scratch;
    scratch.file("-a.dat", portal_archive());
    // The file exists, so the refusal is about how the name is read and not about a missing input.
    check_rejected(
        kilnpack_with({"-a.dat", "out.qpx"}),
        "error: unexpected argument \"-a.dat\" found\n\n  tip: to pass '-a.dat' as a value, use '-- -a.dat'\n");
    // A near miss gets two tips: the option it resembles, and the way to pass it as a name. The
    // error is for --profil, the first word that does not fit, and not for the -a.dat after it.
    check_rejected(
        kilnpack_with({"--profil", "-a.dat", "out.qpx"}),
        "  tip: a similar argument exists: '--profile'\n  tip: to pass '--profil' as a value, use '-- --profil'\n");
    // Follows the tip literally: after '--' both words are names, the input and also the output.
    check_request(kilnpack_with({"--", "-a.dat", "-out.qpx"}),
                  "output: \"-out.qpx\"\nprofile: full\nboot-landblock: 0xA9B4 (43444)\n"
                  "input: \"-a.dat\" (portal, 21 files, iteration 2072)\n");
}

TEST_CASE("kilnpack: inputs it cannot read and an output it cannot write fail with a line each, exit 1")
{
    const ScratchFolder scratch;
    scratch.file("a.dat", portal_archive());
    scratch.folder("folder");
    // A link to a name that does not exist. Where links cannot be made the row is left out further
    // down, so both the arguments and the expected text depend on this.
    const bool links = scratch.symlink("nowhere.dat", "dangling.dat");
    // Taken after everything is set up, so the comparison at the end shows that a failed run
    // neither adds nor removes a file.
    const auto before = scratch.listing();
    // The texts are taken from the system's own messages, so the test does not tie itself to the
    // wording of one library.
    const auto missing = std::make_error_code(std::errc::no_such_file_or_directory).message();
    const auto is_folder = std::make_error_code(std::errc::is_a_directory).message();

    // All the trouble is to be reported in one run: a line per bad input in the order given, none
    // for the sound a.dat, and the output's line last. A folder given with a namespace is named by
    // its path alone.
    Argv args{"missing.dat", "a.dat", "ns=folder", "caf\u00e9.dat"};
    std::string expected = "error: cannot read input \"missing.dat\": " + missing + "\n" +
                           "error: cannot read input \"folder\": " + is_folder + "\n" +
                           "error: cannot read input \"caf\u00e9.dat\": " + missing + "\n";
    if (links) {
        args.emplace_back("dangling.dat");
        expected += "error: cannot read input \"dangling.dat\": " + missing + "\n";
    }
    // "." is a folder, so as an output it fails for the same reason as the input that is a folder.
    // It has to be added last, since the last name is the output.
    args.emplace_back(".");
    expected += "error: cannot write output \".\": " + is_folder + "\n";
    const auto result = kilnpack_with(args);
    CHECK(result.exit_status == failure);
    CHECK(result.out.empty());
    CHECK(result.err == expected);

    // In both cases the folder around the output is missing. A path that starts with '/' must be
    // treated like the relative one.
    for (const auto* path : {"missing/out.qpx", "/no/such/folder/out.qpx"}) {  // a path, never an option
        const auto output = kilnpack_with({"a.dat", path});
        CHECK(output.exit_status == failure);
        CHECK(output.err == "error: cannot write output \"" + std::string{path} + "\": " + missing + "\n");
    }
    CHECK(scratch.listing() == before);
}

TEST_CASE("kilnpack: an input that is no archive, of the older layout or damaged gets a line in words, exit 1")
{
    const ScratchFolder scratch;
    scratch.file("a.dat", portal_archive());
    // 600 bytes are enough to reach the signature's place at 0x140, which is 320, so the complaint
    // is of a missing signature and not of a file that is too short.
    scratch.file("notes.txt", std::string(600, 'x'));
    // Keeps the first 1024 bytes, so the header is whole and still states the full 47104 bytes.
    scratch.file("cut.dat", portal_archive().substr(0, 1024));
    std::string older(2048, '\0');
    // The length 4 is needed because the text contains zero bytes; without it the string would end
    // after "BT". The next value is little-endian: D2 04 00 00 is 0x04D2, or 1234, the version in
    // the message.
    older.replace(0x12C, 4, std::string{"BT\0\0", 4});
    older.replace(0x138, 4, std::string{"\xD2\x04\0\0", 4});  // iteration 1234
    scratch.file("portal.dat", older);
    auto damaged = fernhollow::tests::write_dat(fernhollow::tests::small_archive_spec());
    // 62 is one more than the 61 entries the message allows, the smallest count that has to be
    // refused.
    damaged.put_in_record(damaged.nodes.front().blocks, 248, 62);  // the root's count
    scratch.file("damaged.dat", damaged.bytes);
    const auto before = scratch.listing();

    // Each kind of trouble appears once, with the sound a.dat in their midst, so the exact
    // comparison below shows that all inputs are examined and that the lines follow the order of
    // the arguments.
    const auto result =
        kilnpack_with({"notes.txt", "eor=cut.dat", "portal.dat", "a.dat", "missing.dat", "damaged.dat", "out.qpx"});
    CHECK(result.exit_status == failure);
    CHECK(result.out.empty());
    CHECK(result.err ==
          "error: input \"notes.txt\" is not a DAT archive: no archive signature at offset 0x140\n"
          "error: input \"cut.dat\" is truncated: its header says 47104 bytes, the file holds 1024\n"
          "error: input \"portal.dat\" is a DAT archive of an older layout (version 1234); only the last retail "
          "client's archives are read\n"
          "error: cannot read input \"missing.dat\": No such file or directory\n"
          "error: input \"damaged.dat\" is damaged: the directory node at 0x400 holds 62 entries, more than 61\n");
    CHECK(scratch.listing() == before);
}

TEST_CASE("kilnpack: two inputs under one namespace that hold the same file are refused with exit 2")
{
    const ScratchFolder scratch;
    scratch.file("a.dat", portal_archive());
    scratch.file("b.dat", portal_archive());
    scratch.file("cell.dat", fernhollow::tests::cell_sample());
    // Holds two files, so that it overlaps with b.dat but not with cell.dat, which goes before it
    // in the second command line.
    fernhollow::tests::DatArchiveSpec high{.files = {{0x01000003, "x"}, {0x0E000004, "y"}}, .iteration = std::nullopt};
    scratch.file("high.dat", fernhollow::tests::write_dat(high).bytes);

    // The two archives are the same bytes and share every file; one line is printed, for the
    // lowest id.
    check_rejected(kilnpack_with({"eor=a.dat", "eor=b.dat", "out.qpx"}),
                   "error: inputs \"a.dat\" and \"b.dat\" both hold file 0x01000001 for namespace \"eor\"; "
                   "one archive cannot hold it twice\n");
    // The first pair in order that shares a file, and the lowest id it shares.
    check_rejected(kilnpack_with({"x=a.dat", "eor=cell.dat", "eor=high.dat", "eor=b.dat", "out.qpx"}),
                   "error: inputs \"high.dat\" and \"b.dat\" both hold file 0x01000003 for namespace \"eor\"");
    // Other namespaces, and inputs without one, which are the engine's to place.
    for (const auto& args : {Argv{"eor/a=a.dat", "eor/b=b.dat", "out.qpx"}, Argv{"a.dat", "b.dat", "out.qpx"},
                             Argv{"eor=a.dat", "b.dat", "out.qpx"}, Argv{"eor=a.dat", "eor=cell.dat", "out.qpx"}}) {
        // Combinations that must pass: two different namespaces, no namespace at all, a namespace
        // on one side only, and two archives under one namespace that have no file in conflict.
        CAPTURE(args.front());
        CHECK(kilnpack_with(args).exit_status == 0);
    }
}

TEST_CASE("kilnpack: an output that is an input's file by another name is refused with exit 2, others stay as is")
{
    const ScratchFolder scratch;
    scratch.file("a.dat", portal_archive());
    scratch.file("sub/b.dat", portal_archive());
    scratch.file("old.qpx", "kept");
    // Both names lead to one file, and nothing in the paths says so; the files themselves have to
    // be compared to find it.
    fs::create_hard_link("a.dat", "hard.dat");
    const auto absolute = fernhollow::path_to_utf8(scratch.path() / "a.dat");

    std::vector<std::pair<Argv, std::string>> refused{
        {{"a.dat", absolute}, R"(output path ")" + fernhollow::escape_text(absolute) + R"(" is also input "a.dat")"},
        {{"a.dat", "hard.dat"}, R"(output path "hard.dat" is also input "a.dat")"},
    };
    // One link to the file and one to the folder around it: the second case has the same last name
    // on both sides and differs only in how the file is reached.
    if (scratch.symlink("a.dat", "link.dat") && scratch.directory_symlink("sub", "linked")) {
        refused.push_back({{"a.dat", "link.dat"}, R"(output path "link.dat" is also input "a.dat")"});
        refused.push_back({{"sub/b.dat", "linked/b.dat"}, R"(output path "linked/b.dat" is also input "sub/b.dat")"});
    }
    // Where file names ignore case and take either separator, these name a.dat before any file is asked.
    const std::vector<std::pair<Argv, std::string>> same_name{
        {{"a.dat", "A.DAT"}, R"(output path "A.DAT" is also input "a.dat")"},
        {{"a.dat", R"(.\a.dat)"}, R"(output path ".\\a.dat" is also input "a.dat")"},
        {{"a.dat", R"(sub\..\a.dat)"}, R"(output path "sub\\..\\a.dat" is also input "a.dat")"},
    };
    // The same rows are used either way: refused where the names mean a.dat, and accepted below
    // where "A.DAT" or a name with backslashes in it is another file.
    if (this_platform.file_names_ignore_case) refused.insert(refused.end(), same_name.begin(), same_name.end());
    for (const auto& [args, reason] : refused) check_rejected(kilnpack_with(args), reason);
    if (!this_platform.file_names_ignore_case) {
        for (const auto& [args, reason] : same_name) CHECK(kilnpack_with(args).exit_status == 0);  // other files
    }

    // An output that exists and is no input is accepted and stays as it was.
    const auto replaced = kilnpack_with({"a.dat", "old.qpx"});
    CHECK(replaced.exit_status == 0);
    CHECK(replaced.out.starts_with("output: \"old.qpx\"\n"));
    CHECK(file_contents("old.qpx") == "kept");  // checked, not opened for writing
}

TEST_CASE("kilnpack: an empty output, or a folder its user may not write into or search, is a failure, exit 1")
{
    const ScratchFolder scratch;
    scratch.file("a.dat", portal_archive());
    // An empty path is an argument that was given, so it is a failure of the output with status 1
    // and not a missing argument with status 2.
    const auto empty = kilnpack_with({"a.dat", ""});
    CHECK(empty.exit_status == failure);
    CHECK(empty.out.empty());
    CHECK(empty.err == "error: cannot write output \"\": the path is empty\n");

    // The tests on folder rights need a user whom those rights bind. If no way to run as one is
    // found, the reason is printed and the rest of the test is left out.
    const auto runner = fernhollow::tests::unprivileged_runner();
    if (!runner) {
        MESSAGE("the folders' rights are not tried: " << runner.error());
        return;
    }
    // A copy of kilnpack where the user it runs as may run it, whatever the folder of the build allows.
    const auto program = scratch.path() / fs::path{KILNPACK_EXECUTABLE}.filename();
    // Copied before the first listing is taken, so it counts among the files that were there
    // already.
    fs::copy_file(KILNPACK_EXECUTABLE, program);
    using fs::perms;
    // Three ways a folder can refuse a new file: no rights at all; reading and searching but no
    // writing; reading and writing but no searching, without which no name inside can be reached.
    const std::vector<std::pair<std::string, perms>> folders{
        {"locked", perms::none},
        {"read-only", perms::owner_read | perms::owner_exec | perms::group_read | perms::group_exec |
                          perms::others_read | perms::others_exec},
        {"unsearchable", perms::owner_read | perms::owner_write | perms::group_read | perms::group_write |
                             perms::others_read | perms::others_write},
    };
    for (const auto& [folder, mode] : folders) {
        scratch.folder(folder);
        fs::permissions(folder, mode);
    }
    const auto before = scratch.listing();
    for (const auto& [folder, mode] : folders) {
        CAPTURE(folder);
        // The runner is a command line of its own. kilnpack and its arguments are put after it,
        // and the first word of the whole is then what is started, with the rest as its arguments.
        auto args = *runner;
        args.insert(args.end(), {fernhollow::path_to_utf8(program), "a.dat", folder + "/out.qpx"});
        const auto result = run_process(args.front(), {args.begin() + 1, args.end()});
        CHECK(result.exit_status == failure);
        CHECK(result.out.empty());
        // The three modes give the same text, so the message does not depend on which right is
        // missing.
        CHECK(result.err == "error: cannot write output \"" + folder + "/out.qpx\": Permission denied\n");
    }
    CHECK(scratch.listing() == before);
    // Gives the rights back at the end, so that the folders can be entered again when the scratch
    // folder is cleared away.
    for (const auto& [folder, mode] : folders) fs::permissions(folder, perms::owner_all);
}

TEST_CASE("kilnpack: output that cannot be written is a failure, exit 1")
{
    const ScratchFolder scratch;
    scratch.file("a.dat", portal_archive());
    // The three things kilnpack prints on standard output when all goes well: help, version and a
    // request. Each has to notice that its text did not get out.
    for (const auto& args : {Argv{"--help"}, Argv{"--version"}, Argv{"a.dat", "b.qpx"}}) {
        CAPTURE(args.front());
        // Two ways for the stream to fail: it is there but takes nothing, or it is closed from the
        // start. Standard error is still captured, so the message can be read.
        for (const auto output : {StandardOutput::Refusing, StandardOutput::Closed}) {
            const auto result = run_process(KILNPACK_EXECUTABLE, args, output);
            CAPTURE(result.err);
            CHECK(result.exit_status == failure);
            CHECK(result.err.starts_with("error: cannot write to standard output: "));
            // The first newline is also the last character, so the error is a single line.
            CHECK(result.err.find('\n') == result.err.size() - 1);
            // Compares with the length of the same message without a reason; a longer text means
            // that a reason follows the colon.
            CHECK(result.err.size() > std::string_view{"error: cannot write to standard output: \n"}.size());
        }
    }
}

TEST_CASE("kilnpack: colour where a person reads, as the environment says, and the same bytes as ever elsewhere")
{
    using fernhollow::tests::Environment;
    const Argv mistyped{"--pofile", "a", "b"};
    const auto plain = kilnpack_with(mistyped);
    // The one expected text serves for both forms: without_sgr takes the colour codes out and must
    // leave exactly the plain error. Wording that changes in only one of the two is caught by the
    // check below it.
    const std::string coloured_error =
        "\x1b[1;31merror:\x1b[0m unexpected argument \x1b[33m\"--pofile\"\x1b[0m found\n\n"
        "  tip: a similar argument exists: \x1b[32m'--profile'\x1b[0m\n"
        "  tip: to pass '--pofile' as a value, use \x1b[32m'-- --pofile'\x1b[0m\n\n"
        "\x1b[1;4mUsage:\x1b[0m kilnpack [OPTIONS] <[NAMESPACE=]DAT ... QPX>...\n\n"
        "For more information, try '--help'.\n";
    CHECK(plain.err == without_sgr(coloured_error));

    // Into a file or a pipe: plain, unless forced.
    struct Row {
        // The variables set for a run, and whether its output must then carry colour.
        Environment environment;
        bool coloured;
    };
    // TERM alone does not colour a pipe, CLICOLOR_FORCE does unless its value is 0, and NO_COLOR
    // wins when both are set.
    const std::vector<Row> into_a_file{
        {{}, false},
        {{{"TERM", "xterm-256color"}}, false},
        {{{"CLICOLOR_FORCE", "1"}}, true},
        {{{"CLICOLOR_FORCE", "0"}}, false},
        {{{"CLICOLOR_FORCE", "1"}, {"NO_COLOR", "1"}}, false},
    };
    for (const auto& row : into_a_file) {
        CAPTURE(row.environment.size());
        const auto result =
            run_process(KILNPACK_EXECUTABLE, mistyped, StandardOutput::Captured, "kilnpack", row.environment);
        CHECK(result.exit_status == usage_error);
        // Uncoloured output must equal the plain run byte for byte, so no stray reset code may be
        // left in it.
        CHECK(result.err == (row.coloured ? coloured_error : plain.err));
    }
    const auto forced_help =
        run_process(KILNPACK_EXECUTABLE, {"--help"}, StandardOutput::Captured, "kilnpack", {{"CLICOLOR_FORCE", "1"}});
    CHECK(forced_help.out.find("\n\x1b[1;4mUsage:\x1b[0m kilnpack [OPTIONS]") != std::string::npos);
    // Colour may add codes to the help but change none of its text, so without them it has to
    // match the expected file again.
    CHECK(without_sgr(forced_help.out) == help_invoked_as("kilnpack"));
    CHECK(kilnpack_with({"--version"}).out ==
          run_process(KILNPACK_EXECUTABLE, {"--version"}, StandardOutput::Captured, {}, {{"CLICOLOR_FORCE", "1"}})
              .out);  // the version stays plain

    if (!this_platform.pseudo_terminals) return;
    // On a terminal: coloured when TERM names one, plain when the environment says so.
    const std::vector<Row> on_a_terminal{
        {{{"TERM", "xterm-256color"}}, true},
        {{{"TERM", "xterm-256color"}, {"NO_COLOR", "1"}}, false},
        {{{"TERM", "xterm-256color"}, {"CLICOLOR", "0"}}, false},
        {{{"TERM", "dumb"}}, false},
        {{}, false},  // no TERM: no terminal that is known
    };
    for (const auto& row : on_a_terminal) {
        CAPTURE(row.environment.size());
        const auto error =
            run_process(KILNPACK_EXECUTABLE, mistyped, StandardOutput::Terminal, "kilnpack", row.environment);
        CHECK(error.exit_status == usage_error);
        CHECK(error.err == (row.coloured ? coloured_error : plain.err));
        const auto help =
            run_process(KILNPACK_EXECUTABLE, {"--help"}, StandardOutput::Terminal, "kilnpack", row.environment);
        CHECK(help.exit_status == 0);
        CHECK(without_sgr(help.out) == help_invoked_as("kilnpack"));
        // An equality of two truths: the coloured option name has to be there in the coloured rows
        // and must be missing in the others.
        CHECK((help.out.find("\x1b[1m-h, --help\x1b[0m") != std::string::npos) == row.coloured);
    }
    const ScratchFolder scratch;
    scratch.file("a.dat", portal_archive());
    // Checked with the settings that colour the help and the errors, so the request's lines stay
    // the same for a person and for a script.
    const auto request = run_process(KILNPACK_EXECUTABLE, {"a.dat", "b.qpx"}, StandardOutput::Terminal, "kilnpack",
                                     {{"TERM", "xterm-256color"}});
    CHECK(request.out == kilnpack_with({"a.dat", "b.qpx"}).out);  // the request stays plain
}
