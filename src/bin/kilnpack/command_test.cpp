/*
 * Checks what parse_args makes of whole command lines: the Args of those it accepts, and the kind
 * and wording of the CliError for the rest. Most tests walk a table of argument lists, put a
 * program name in front and compare the outcome with the row. Since help and version come back as
 * errors as well, they are tested the same way. The last tests cover the program's name in the
 * usage line, the diagnostic form of CliError and the escaping of the parser's own messages.
 */
#include "bin/kilnpack/cli.hpp"
#include "bin/kilnpack/matching_errors.hpp"
#include "bin/kilnpack/test_support.hpp"
#include "tools/utf8.hpp"
#include "tools/version.hpp"

#include <sstream>
#include <vector>

using fernhollow::ArchiveProfile;
using kilnpack::CliErrorKind;
using kilnpack::tests::expect_error;
using kilnpack::tests::expect_ok;
using Argv = std::vector<std::string>;

namespace {

Argv command_line(Argv args)
{
    // Matching skips the first element, so the rows can hold just what a user types after the
    // program's name. Tests about that name call parse_args directly.
    args.insert(args.begin(), "kilnpack");
    return args;
}

}  // namespace

TEST_CASE("parse_args: accepted command lines")
{
    struct Row {
        Argv args;
        Argv paths;
        ArchiveProfile profile;
        std::uint32_t landblock;
    };
    // The default landblock is written out as 0xA9B4, so a changed default fails here instead of
    // passing unnoticed. The rows with odd texts exercise the shield: in "--\t" the character
    // after the dashes is 9, not above '!' (33), so the text gets a leading 0xFF for CLI11 and
    // loses it when read back. A lone "-" has nothing after the dash and goes through unshielded.
    // After "--", "--x=" is no longer split into a name and an empty value.
    const std::vector<Row> table{
        {{"portal.dat", "portal.qpx"}, {"portal.dat", "portal.qpx"}, ArchiveProfile::Full, 0xA9B4},
        {{"--profile", "micro", "a.dat", "b.qpx"}, {"a.dat", "b.qpx"}, ArchiveProfile::Micro, 0xA9B4},
        {{"a.dat", "b.qpx", "--profile", "micro"}, {"a.dat", "b.qpx"}, ArchiveProfile::Micro, 0xA9B4},
        {{"a.dat", "--profile=pruned", "b.qpx"}, {"a.dat", "b.qpx"}, ArchiveProfile::Pruned, 0xA9B4},
        {{"a", "b", "--profile", "boot", "--boot-landblock", "0x1f"}, {"a", "b"}, ArchiveProfile::Boot, 0x1F},
        {{"a", "b", "--boot-landblock=FFFFFFFF"}, {"a", "b"}, ArchiveProfile::Full, 0xFFFFFFFF},
        {{"a", "b", "c", "d"}, {"a", "b", "c", "d"}, ArchiveProfile::Full, 0xA9B4},
        // Texts are taken as written, whatever the parser would make of them elsewhere.
        {{"[a,b]", "[]", "out.qpx"}, {"[a,b]", "[]", "out.qpx"}, ArchiveProfile::Full, 0xA9B4},
        {{"", " spaced name ", "-", "=", "out"}, {"", " spaced name ", "-", "=", "out"}, ArchiveProfile::Full, 0xA9B4},
        {{"a\xE2\x80\x94.dat", "\xF0\x9F\x94\xA5.qpx"},
         {"a\xE2\x80\x94.dat", "\xF0\x9F\x94\xA5.qpx"},
         ArchiveProfile::Full,
         0xA9B4},
        // A "-" that no option name could follow begins a path, whatever the parser's version.
        {{"-\x1b[2J.dat", "--\t", "- x", "-!", "out"},
         {"-\x1b[2J.dat", "--\t", "- x", "-!", "out"},
         ArchiveProfile::Full,
         0xA9B4},
        // After "--" everything is a path, options and empty inline values included.
        {{"a", "--", "--profile", "--x=", "-h"}, {"a", "--profile", "--x=", "-h"}, ArchiveProfile::Full, 0xA9B4},
        {{"a", "--", "--"}, {"a", "--"}, ArchiveProfile::Full, 0xA9B4},
        // A "-" before a digit that names no option begins a path.
        {{"-1.dat", "out.qpx"}, {"-1.dat", "out.qpx"}, ArchiveProfile::Full, 0xA9B4},
    };
    for (const auto& row : table) {
        // front() needs a row with at least one argument; an empty list cannot be added to this
        // table.
        CAPTURE(row.args.front());
        const auto args = expect_ok(kilnpack::parse_args(command_line(row.args)), "should parse");
        CHECK(args.paths == row.paths);
        CHECK(args.profile == row.profile);
        CHECK(args.boot_landblock == row.landblock);
    }
}

TEST_CASE("parse_args: what the command line leaves out is the request's default, and the help says which")
{
    // The request's defaults and those parse_args falls back on are set in different places.
    // Comparing them here catches a change to one that leaves the other behind.
    const fernhollow::KilnpackOptions defaults;
    const auto args = expect_ok(kilnpack::parse_args(command_line({"a", "b"})), "should parse");
    CHECK(args.profile == defaults.profile);
    CHECK(args.boot_landblock == defaults.boot_landblock);
    const auto help = kilnpack::render_long_help();
    CHECK(help.find("[default: " + std::string{fernhollow::possible_value(defaults.profile).name} + "]\n") !=
          std::string::npos);
    CHECK(help.find("[default: " + kilnpack::landblock_hex(defaults.boot_landblock) + "]\n") != std::string::npos);
}

TEST_CASE("parse_args: every profile of the library is a value of --profile, listed in the help with its text")
{
    const auto help = kilnpack::render_long_help();
    // Walking the library's own list means a profile added there is tested without a change here.
    for (const auto profile : fernhollow::archive_profiles()) {
        const auto value = fernhollow::possible_value(profile);
        CAPTURE(value.name);
        const auto args =
            expect_ok(kilnpack::parse_args(command_line({"a", "b", "--profile", std::string{value.name}})),
                      "each profile's name should parse");
        CHECK(args.profile == profile);
        // The help writes "- name: text" for a profile with a description and "- name" alone for
        // one without, so the character after the name tells which form to expect.
        CHECK(help.find("- " + std::string{value.name} + (value.description ? ":" : "\n")) != std::string::npos);
    }
}

TEST_CASE("parse_args: rejected command lines name the argument, the value and the reason")
{
    struct Row {
        Argv args;
        CliErrorKind kind;
        std::vector<std::string_view> message_parts;
    };
    // Each row lists fragments, not whole messages. The row with "--boot-landblock=" before "ab"
    // guards the splitting of empty inline values: "ab" is valid hex, so if it were taken as the
    // value, c and d would be the two paths and the line would be accepted. Split, the option
    // reads "" and fails, and "ab" stays a path.
    const std::vector<Row> table{
        {{}, CliErrorKind::MissingRequiredArgument, {"required", "<[NAMESPACE=]DAT ... QPX>..."}},
        {{"portal.dat"}, CliErrorKind::TooFewValues, {"at least 2 values", "<[NAMESPACE=]DAT ... QPX>...", "only 1"}},
        {{"--profile", "micro", "portal.dat"}, CliErrorKind::TooFewValues, {"only 1"}},
        {{"--profile", "Full", "a", "b"},
         CliErrorKind::InvalidValue,
         {R"(invalid value "Full" for '--profile <PROFILE>')", "[possible values: pruned, full, micro, boot]",
          "tip: a similar value exists: 'full'"}},
        {{"--profile", "boto", "a", "b"}, CliErrorKind::InvalidValue, {"'boot'"}},
        {{"a", "b", "--boot-landblock", "0xZZ"},
         CliErrorKind::InvalidValue,
         {R"(invalid value "0xZZ" for '--boot-landblock <BOOT_LANDBLOCK>': )"
          R"(invalid hex u32 "0xZZ": invalid digit found in string)"}},
        {{"a", "b", "--boot-landblock=0x100000000"},
         CliErrorKind::InvalidValue,
         {"number too large to fit in target type"}},
        {{"a", "b", "--boot-landblock="},
         CliErrorKind::InvalidValue,
         {R"(invalid hex u32 "": cannot parse integer from empty string)"}},
        {{"--boot-landblock=", "ab", "c", "d"}, CliErrorKind::InvalidValue, {"cannot parse integer from empty string"}},
        {{"a", "b", "--profile="}, CliErrorKind::InvalidValue, {R"(invalid value "" for '--profile <PROFILE>')"}},
        {{"a", "b", "--profile", "[x]"}, CliErrorKind::InvalidValue, {R"(invalid value "[x]")"}},
        {{"a", "b", "--profile"}, CliErrorKind::MissingValue, {"'--profile <PROFILE>'"}},
        {{"a", "b", "--profile", "-\x01"}, CliErrorKind::InvalidValue, {R"(invalid value "-\u{01}" for)"}},
        {{"a", "b", "--profile", "micro", "--profile", "boot"},
         CliErrorKind::RepeatedArgument,
         {"'--profile <PROFILE>'", "multiple"}},
        {{"a", "b", "--boot-landblock", "1", "--boot-landblock=2"},
         CliErrorKind::RepeatedArgument,
         {"'--boot-landblock <BOOT_LANDBLOCK>'"}},
        {{"--pofile", "micro", "a", "b"},
         CliErrorKind::UnknownArgument,
         {R"(unexpected argument "--pofile" found)", "'--profile'"}},
        {{"--prof", "full", "a.dat", "b.qpx"},
         CliErrorKind::UnknownArgument,
         {"tip: a similar argument exists: '--profile'"}},
        {{"a", "b", "--boot", "1"},
         CliErrorKind::UnknownArgument,
         {"tip: a similar argument exists: '--boot-landblock'"}},
        {{"a", "b", "--boot=1"}, CliErrorKind::UnknownArgument, {"'--boot-landblock'"}},
        {{"--profile", "mi", "a", "b"}, CliErrorKind::InvalidValue, {"tip: a similar value exists: 'micro'"}},
        {{"a", "b", "--verbose"}, CliErrorKind::UnknownArgument, {R"("--verbose")"}},
        {{"a", "b", "--x="}, CliErrorKind::UnknownArgument, {R"(unexpected argument "--x=" found)", "use '-- --x='"}},
        {{"a", "b", "--x=abc"},
         CliErrorKind::UnknownArgument,
         {R"(unexpected argument "--x=abc" found)", "use '-- --x=abc'"}},
        {{"-x", "a"}, CliErrorKind::UnknownArgument, {R"("-x")"}},  // reported before the count of paths
        // A file whose name begins with "-": the way to pass it, after the similar option if any.
        {{"-a.dat", "out.qpx"},
         CliErrorKind::UnknownArgument,
         {"unexpected argument \"-a.dat\" found\n\n  tip: to pass '-a.dat' as a value, use '-- -a.dat'\n\nUsage:"}},
        {{"a", "--profil", "b"},
         CliErrorKind::UnknownArgument,
         {"found\n\n  tip: a similar argument exists: '--profile'\n"
          "  tip: to pass '--profil' as a value, use '-- --profil'\n\nUsage:"}},
        {{"a", "-a\x1b[2J\"x\".dat", "b"},
         CliErrorKind::UnknownArgument,
         {R"(tip: to pass '-a\u{1b}[2J\"x\".dat' as a value, use '-- -a\u{1b}[2J\"x\".dat')"}},
        // Two problems at once: the one reported first.
        {{"--boot-landblock", "0xZZ", "a"}, CliErrorKind::TooFewValues, {"only 1"}},
        {{"a", "--profile", "bad"}, CliErrorKind::TooFewValues, {"only 1"}},
        {{"--profile", "bad"}, CliErrorKind::InvalidValue, {R"(invalid value "bad")"}},
        {{"a", "b", "--boot-landblock", "0xZZ", "--profile"},
         CliErrorKind::MissingValue,
         {"a value is required for '--profile <PROFILE>'"}},
        {{"a", "b", "--profile", "micro", "--profile", "bad"}, CliErrorKind::InvalidValue, {R"(invalid value "bad")"}},
        {{"a", "b", "--profile", "bad", "--profile", "micro"}, CliErrorKind::InvalidValue, {R"(invalid value "bad")"}},
        {{"a", "b", "--boot-landblock", "1", "--boot-landblock", "0xZZ"},
         CliErrorKind::InvalidValue,
         {R"(invalid value "0xZZ")"}},
        {{"--profile", "micro", "--profile", "boot"}, CliErrorKind::RepeatedArgument, {"'--profile <PROFILE>'"}},
        {{"a", "b", "--profile", "bad", "--boot-landblock", "0xZZ"},
         CliErrorKind::InvalidValue,
         {R"(invalid value "bad")"}},
        // An option takes the argument after it as its value, whatever that argument looks like.
        {{"a", "b", "--profile", "--boot-landblock", "0xZZ"},
         CliErrorKind::InvalidValue,
         {R"(invalid value "--boot-landblock" for '--profile <PROFILE>')"}},
    };
    // The rows with two problems fix the order of reporting. What stops the matching comes first,
    // so a last "--profile" without a value beats the bad "0xZZ" before it. Then comes a single
    // path, then bad values, profile before landblock, and a bad value beats the option's being
    // repeated. No path at all comes last: {"--profile", "bad"} reports the value, while {"a",
    // "--profile", "bad"} reports the count.
    for (const auto& row : table) {
        const auto error = expect_error(kilnpack::parse_args(command_line(row.args)), "should be rejected");
        CAPTURE(error);
        CHECK(error.kind == row.kind);
        for (const auto part : row.message_parts) CHECK(error.message.find(part) != std::string::npos);
        // The usage line is added in one place, to every error except help and version.
        CHECK(error.message.ends_with("\n\nUsage: kilnpack [OPTIONS] <[NAMESPACE=]DAT ... QPX>..."));
    }
}

TEST_CASE("parse_args: no similar name offered for words unlike every name")
{
    // "-p" begins "--profile" in spirit only: candidates are the long names with their dashes. The
    // search is for "a similar" because an unknown argument may still get the tip about passing it
    // after "--".
    for (const auto& args : {Argv{"a", "b", "--verbose"}, Argv{"--profile", "zzz", "a", "b"}, Argv{"a", "b", "-p"}}) {
        const auto error = expect_error(kilnpack::parse_args(command_line(args)), "should be rejected");
        CAPTURE(error);
        CHECK(error.message.find("a similar") == std::string::npos);
    }
    const auto value = expect_error(kilnpack::parse_args(command_line({"--profile", "zzz", "a", "b"})), "rejected");
    CHECK(value.message.find("tip:") == std::string::npos);  // a value, not an option: nothing to pass after "--"
}

TEST_CASE("parse_args: arguments that are not UTF-8 are rejected before matching, shown escaped")
{
    struct Row {
        Argv args;
        std::string_view message;
    };
    // Arguments count from 1, after the program's name, and bytes from 0. The byte is where the
    // bad sequence starts, so the truncated "end\xE2\x82" reports 3. "\xF4\x90\x80\x80" would be
    // 0x110000, just past the last code point. The check has to come before matching because 0xFF
    // is also the shield: later on, the value "\xFF" would lose that byte and be read as empty. It
    // even comes before help, as the last row shows.
    const std::vector<Row> table{
        {{"a\xFF.dat", "b"}, R"(invalid UTF-8 in argument 1 at byte 1: "a\xff.dat")"},
        {{"a", "\xC0\xAF"}, R"(invalid UTF-8 in argument 2 at byte 0: "\xc0\xaf")"},                 // overlong
        {{"a", "b", "x\xED\xA0\x80"}, R"(invalid UTF-8 in argument 3 at byte 1: "x\xed\xa0\x80")"},  // surrogate
        {{"a", "b", "\xF4\x90\x80\x80"}, R"(invalid UTF-8 in argument 3 at byte 0: "\xf4\x90\x80\x80")"},
        {{"a", "b", "end\xE2\x82"}, R"(invalid UTF-8 in argument 3 at byte 3: "end\xe2\x82")"},  // truncated
        {{"a", "b", "--profile", "\xFF"}, R"(invalid UTF-8 in argument 4 at byte 0: "\xff")"},
        {{"--help", "\x80"}, R"(invalid UTF-8 in argument 2 at byte 0: "\x80")"},
    };
    for (const auto& row : table) {
        const auto error = expect_error(kilnpack::parse_args(command_line(row.args)), "should be rejected");
        CHECK(error.kind == CliErrorKind::InvalidUtf8);
        CHECK(error.message == std::string{row.message} + "\n\nUsage: kilnpack [OPTIONS] <[NAMESPACE=]DAT ... QPX>...");
        // The bad bytes appear as ASCII escapes, so the message itself can be printed as UTF-8.
        CHECK(fernhollow::find_invalid_utf8(error.message) == std::nullopt);
    }
}

TEST_CASE("parse_args: help and version win over other problems")
{
    const auto help = kilnpack::tests::help_as("kilnpack");
    // The last two lines are also wrong in themselves, with one path and with an unknown profile.
    // Neither is reported, because help stops the matching before any value is read.
    for (const auto& args : {Argv{"--help"}, Argv{"-h"}, Argv{"-h", "a"}, Argv{"a", "b", "--profile", "x", "-h"}}) {
        const auto error = expect_error(kilnpack::parse_args(command_line(args)), "help");
        CHECK(error.kind == CliErrorKind::DisplayHelp);
        CHECK(error.message == help);
    }
    for (const auto& args : {Argv{"--version"}, Argv{"-V"}, Argv{"-V", "a"}}) {
        const auto error = expect_error(kilnpack::parse_args(command_line(args)), "version");
        CHECK(error.kind == CliErrorKind::DisplayVersion);
        // Equality also shows that no usage line follows, and that the name is the command's own,
        // not the one it was invoked by.
        CHECK(error.message == "fernhollow-tools " + std::string{fernhollow::package_version});
    }
}

TEST_CASE("parse_args: the usage line names the program as invoked, without its directory")
{
    const auto error = expect_error(kilnpack::parse_args({"/usr/local/bin/kilnpack", "a"}), "rejected");
    CHECK(error.message.ends_with("\n\nUsage: kilnpack [OPTIONS] <[NAMESPACE=]DAT ... QPX>..."));
    // A line break in the name is escaped, so the usage stays on one line.
    const auto odd = expect_error(kilnpack::parse_args({"./kiln\npack", "a"}), "rejected");
    CHECK(odd.message.ends_with(R"(Usage: kiln\npack [OPTIONS] <[NAMESPACE=]DAT ... QPX>...)"));
    // With no elements there is not even a program name; the list counts as one without paths.
    const auto none = expect_error(kilnpack::parse_args({}), "rejected");
    CHECK(none.kind == CliErrorKind::MissingRequiredArgument);
}

TEST_CASE("parse_args: the help's usage line names the program as invoked too, the long help its command")
{
    CHECK(kilnpack::render_long_help().find("\nUsage: fernhollow-tools [OPTIONS] ") != std::string::npos);
    // The directory and an .EXE ending are dropped, and an empty name falls back to "kilnpack".
    // The name that is not UTF-8 still gets its help: the check that rejects such arguments passes
    // over the program's name, which is escaped instead.
    const std::vector<std::pair<std::string, std::string>> table{
        {"/usr/local/bin/kp", "kp"},
        {"/opt/bin/KILNPACK.EXE", "KILNPACK"},
        {"kiln\npack", R"(kiln\npack)"},
        {"k\xED\xA0\x80p", R"(k\xed\xa0\x80p)"},  // an unpaired surrogate of a Windows name, shown escaped
        {"", "kilnpack"},
    };
    for (const auto& [program, shown] : table) {
        CAPTURE(program);
        const auto help = expect_error(kilnpack::parse_args({program, "--help"}), "help");
        CHECK(help.message == kilnpack::tests::help_as(shown));
    }
}

TEST_CASE("CliError: diagnostic form, from to_string and operator<<")
{
    const kilnpack::CliError error{CliErrorKind::TooFewValues, "needs \"two\"\nvalues"};
    // Quotes and line breaks inside the message are escaped, so the form stays on one line.
    CHECK(to_string(error) == R"(CliError { kind: TooFewValues, message: "needs \"two\"\nvalues" })");
    std::ostringstream out;
    out << error;
    CHECK(out.str() == to_string(error));
}

TEST_CASE("parse_args: what the parser says for itself is escaped like every other text, on one line")
{
    const auto refused = kilnpack::parser_refusal("bad\x1b[2J\nthing");
    CHECK(refused.kind == kilnpack::CliErrorKind::Other);
    CHECK(refused.message == R"(bad\u{1b}[2J\nthing)");
}
