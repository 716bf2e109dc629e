// The output may not be an input: by spelling, through into_options, and by the filesystem's identity.
#include "bin/kilnpack/cli.hpp"
#include "bin/kilnpack/output_guard.hpp"
#include "bin/kilnpack/test_support.hpp"
#include "support/dat_writer.hpp"
#include "support/scratch_folder.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using fernhollow::ToolError;
using fernhollow::tests::ScratchFolder;
using kilnpack::tests::expect_error;
using kilnpack::tests::request;
using kilnpack::tests::validation_message;

namespace {

// The paths stand in one flat list as on the command line: the last is the output, the ones before
// it are inputs, each with an optional NAMESPACE= prefix.
kilnpack::Args matched(std::vector<std::string> paths)
{
    return {std::move(paths), fernhollow::ArchiveProfile::Full, fernhollow::default_boot_landblock};
}

}  // namespace

TEST_CASE("into_options: an output that is also an input is refused")
{
    // No file is made for these rows, as this guard compares spellings only. In the row with
    // "dir/sub/..", the output "dir/" has an empty last element and the input's is "..", which
    // differ; may_be_equal lets dots through all the same, and both paths then normalise to
    // "dir/".
    const std::vector<std::vector<std::string>> refused{
        {"portal.dat", "portal.dat"}, {"a.dat", "./a.dat"},
        {"./a.dat", "a.dat"},         {"ns=a.dat", "b.dat", "dir/../a.dat"},
        {"dir/a.dat", "dir//a.dat"},  {"b.dat", "/data/a.dat", "/data/./a.dat"},
        {"dir/sub/..", "dir/"},       {"x/.", "x/"},  // last elements "." and ".." are normalised too
    };
    for (const auto& paths : refused) {
        CAPTURE(paths.back());
        const auto error = expect_error(kilnpack::into_options(matched(paths)), "the guard should refuse");
        const auto message = validation_message(error);
        // The message must show the output as it was typed, "./a.dat" and not the normalised
        // "a.dat". None of these paths holds a character that needs escaping, so adding the quotes
        // is enough.
        CHECK(message.find('"' + paths.back() + '"') != std::string::npos);
    }

    // The row "dir/a.dat", "a.dat" gets past the cheap comparison of last elements and is allowed
    // only because the whole normalised paths differ. Repeating an input, as the third row does,
    // is not this guard's concern.
    const std::vector<std::vector<std::string>> allowed{
        {"a.dat", "a.dat.qpx"},
        {"a.dat=b.dat", "a.dat"},  // the input's path is b.dat; a.dat is only its namespace
        {"a.dat", "a.dat", "out.qpx"},
        {"dir/a.dat", "a.dat"},
    };
    for (const auto& paths : allowed) {
        CAPTURE(paths.back());
        CHECK(kilnpack::into_options(matched(paths)).has_value());
    }
}

TEST_CASE("into_options: the guard's message escapes the path")
{
    // The name holds a quote and a line break. The raw string below expects each as two visible
    // characters, so the message stays on one line.
    const auto error = expect_error(kilnpack::into_options(matched({"a\"\n.dat", "./a\"\n.dat"})), "refused");
    CHECK(validation_message(error) ==
          R"(output path "./a\"\n.dat" is also input "a\"\n.dat"; refusing to write over a source archive)");
}

TEST_CASE("find_output_among_inputs: the same file by another spelling or through links is refused")
{
    // The bare names below resolve against the working directory, so that has to be the scratch
    // folder for them to reach the files made here.
    const ScratchFolder scratch;
    scratch.file("a.dat", fernhollow::tests::portal_sample());
    scratch.file("sub/b.dat", fernhollow::tests::portal_sample());
    scratch.file("other.qpx");
    // A hard link has a spelling of its own but the same file identity, so only fs::equivalent can
    // tell that it is a.dat.
    fs::create_hard_link("a.dat", "hard.dat");

    struct Row {
        std::vector<fs::path> inputs;
        fs::path output;
        std::string message;  // without the reason every refusal gives
    };
    // The scratch folder's own path, as the message quotes it: ASCII, and a Windows separator escaped.
    std::string absolute;
    for (const char c : (scratch.path() / "a.dat").string())
        absolute += c == '\\' ? std::string{"\\\\"} : std::string{c};
    // In the last row other.qpx is asked first and is another file, so the message must name the
    // second input, the one that matched.
    std::vector<Row> refused{
        {{"a.dat"}, scratch.path() / "a.dat", "output path \"" + absolute + "\" is also input \"a.dat\""},
        {{"a.dat"}, "hard.dat", R"(output path "hard.dat" is also input "a.dat")"},
        {{"other.qpx", "sub/b.dat"}, "sub/./b.dat", R"(output path "sub/./b.dat" is also input "sub/b.dat")"},
    };
    // Rows that go through symbolic links are added only when both links could be made; the rest
    // of the test runs either way.
    if (scratch.symlink("a.dat", "link.dat") && scratch.directory_symlink("sub", "linked")) {
        refused.push_back({{"a.dat"}, "link.dat", R"(output path "link.dat" is also input "a.dat")"});
        refused.push_back({{"link.dat"}, "a.dat", R"(output path "a.dat" is also input "link.dat")"});
        refused.push_back(
            {{"other.qpx", "sub/b.dat"}, "linked/b.dat", R"(output path "linked/b.dat" is also input "sub/b.dat")"});
        // Both spellings climb back out of sub, one of them through the link, and reach the a.dat
        // at the top of the scratch folder.
        refused.push_back(
            {{"sub/../a.dat"}, "linked/../a.dat", R"(output path "linked/../a.dat" is also input "sub/../a.dat")"});
    }
    for (const auto& row : refused) {
        CAPTURE(row.output);
        const auto refusal = kilnpack::find_output_among_inputs(request(row.inputs, row.output));
        CHECK(refusal.has_value());
        // CHECK lets the test go on after a failure, so an empty optional must be skipped before
        // it is dereferenced; the remaining rows still run.
        if (!refusal) continue;
        CHECK(validation_message(*refusal) == row.message + "; refusing to write over a source archive");
    }

    // Only other.qpx exists, so it alone reaches the comparison with the inputs. The other outputs
    // return early: sub holds b.dat and no a.dat, so "linked/a.dat" is missing whether or not the
    // link was made.
    const std::vector<Row> allowed{
        {{"a.dat"}, "other.qpx", ""},
        {{"a.dat"}, "new.qpx", ""},
        {{"missing.dat"}, "missing.dat", ""},  // no file, so no file to destroy; the engine reports the input
        {{"sub/b.dat"}, "linked/a.dat", ""},
    };
    for (const auto& row : allowed) {
        CAPTURE(row.output);
        CHECK_FALSE(kilnpack::find_output_among_inputs(request(row.inputs, row.output)).has_value());
    }
}
