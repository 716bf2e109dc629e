/*
 * Sets up real files in a scratch folder, runs check_files on requests that name them, and
 * compares what comes back with written-out expectations. The first test feeds a table of inputs
 * and outputs through summary(), which turns the problems into text, so that one comparison covers
 * their number, order, paths and wording. The second gives only readable archives and compares the
 * description of each. The expected system messages are spelled out here, except one that differs
 * by platform and comes from the test support.
 */
#include "bin/kilnpack/request_check.hpp"

#include "bin/kilnpack/test_support.hpp"
#include "support/dat_writer.hpp"
#include "support/platform_facts.hpp"
#include "support/scratch_folder.hpp"
#include "tools/path_text.hpp"

#include <string>
#include <vector>

namespace fs = std::filesystem;
using fernhollow::ToolError;
using fernhollow::tests::ScratchFolder;
using kilnpack::tests::request;

namespace {

// "input <path>: <reason>", "archive <path>: <error's diagnostic form>" or "output <path>: <reason>" per
// problem, one per line, to compare (and show) whole lists at once.
std::string summary(const std::vector<kilnpack::FileProblem>& problems)
{
    std::string lines;
    for (const auto& problem : problems) {
        if (const auto* fault = std::get_if<kilnpack::ArchiveFault>(&problem)) {
            lines +=
                "archive " + fernhollow::path_to_utf8(fault->path) + ": " + fernhollow::to_string(fault->error) + "\n";
        } else if (const auto* input = std::get_if<ToolError::DatOpen>(&std::get<ToolError>(problem).value)) {
            // The ArchiveFault branch has ruled out the variant's other alternative, so
            // std::get<ToolError> finds its value here.
            lines += "input " + fernhollow::path_to_utf8(input->path) + ": " + input->reason + "\n";
        } else if (const auto* output = std::get_if<ToolError::QpxWrite>(&std::get<ToolError>(problem).value)) {
            lines += "output " + fernhollow::path_to_utf8(output->path) + ": " + output->reason + "\n";
        } else {
            // Any other ToolError still adds a line, one that no row expects, so the comparison
            // fails instead of passing over it.
            lines += "unexpected kind of error\n";
        }
    }
    return lines;
}

// Ends each text with a newline as summary() does, so the two strings can be compared directly; an
// empty list gives an empty string, which is also what summary() gives for no problems.
std::string lines(const std::vector<std::string>& texts)
{
    std::string joined;
    for (const auto& text : texts) joined += text + "\n";
    return joined;
}

// The system's words, as this platform's C library has them.
constexpr std::string_view missing = "No such file or directory";
constexpr std::string_view is_folder = "Is a directory";
constexpr std::string_view not_folder = "Not a directory";

// reason("input", "missing.dat", missing) gives "input missing.dat: No such file or directory",
// without the newline, which lines() adds.
std::string reason(std::string_view what, std::string_view path, std::string_view why)
{
    return std::string{what} + " " + std::string{path} + ": " + std::string{why};
}

}  // namespace

TEST_CASE("check_files: every input that cannot be read or is no archive, then an output that cannot be written")
{
    // The rows name most files by relative path, so they find these files only while the scratch
    // folder is the working directory.
    const ScratchFolder scratch;
    scratch.file("a.dat", fernhollow::tests::portal_sample());
    // The header survives the cut and still claims the whole sample's size, so the fault found is
    // the size mismatch and not a bad magic.
    scratch.file("cut.dat", fernhollow::tests::portal_sample().substr(0, 1024));
    // The letter n is byte 0x6e, hence the "6e 6e 6e 6e" expected below.
    scratch.file("notes.txt", std::string(500, 'n'));
    scratch.file("empty.dat");
    scratch.file("old.qpx", "kept");
    scratch.folder("folder");
    // Where the platform or the user's rights allow no links, this is false and the link rows are
    // left out.
    const bool links = scratch.symlink("a.dat", "link.dat") && scratch.symlink("nowhere.dat", "dangling.dat");
    // Taken once every file is in place, so that a later difference can only come from the checks.
    const auto before = scratch.listing();

    // The size of the uncut sample, which the header of cut.dat still claims.
    const auto cut_size = std::to_string(fernhollow::tests::portal_sample().size());
    struct Row {
        std::vector<fs::path> inputs;
        fs::path output;
        std::vector<std::string> problems;
    };
    // Good inputs stand among bad ones on purpose: a.dat adds no problem of its own and does not
    // stop the inputs after it from being checked. The last row has faults on both sides, which
    // shows that a bad input does not hide a bad output and that the output's problem comes last.
    std::vector<Row> table{
        {{"a.dat", scratch.path() / "a.dat"}, "new.qpx", {}},
        {{"a.dat"}, "old.qpx", {}},  // the engine replaces an existing output
        {{"a.dat"}, "folder/new.qpx", {}},
        {{"missing.dat", "folder", "a.dat", "a.dat/x.dat"},
         "new.qpx",
         {reason("input", "missing.dat", missing), reason("input", "folder", is_folder),
          reason("input", "a.dat/x.dat", fernhollow::tests::this_platform.through_a_file)}},
        {{"notes.txt", "cut.dat", "a.dat", "empty.dat"},
         "new.qpx",
         {R"(archive notes.txt: InvalidMagic("6e 6e 6e 6e"))",
          R"(archive cut.dat: BinaryRead(BinaryReadError { message: "its header says )" + cut_size +
              R"( bytes, the file holds 1024", offset: 1024 }))",
          R"(archive empty.dat: InvalidMagic(""))"}},
        {{"a.dat"}, "missing/new.qpx", {reason("output", "missing/new.qpx", missing)}},
        {{"a.dat"}, "a.dat/new.qpx", {reason("output", "a.dat/new.qpx", not_folder)}},
        {{"a.dat"}, "folder", {reason("output", "folder", is_folder)}},
        {{"a.dat"}, ".", {reason("output", ".", is_folder)}},
        {{"missing.dat", "notes.txt"},
         "folder",
         {reason("input", "missing.dat", missing), R"(archive notes.txt: InvalidMagic("6e 6e 6e 6e"))",
          reason("output", "folder", is_folder)}},
    };
    if (links) {
        table.push_back({{"link.dat"}, "new.qpx", {}});
        // The problem names the link as the request gave it, not the target that is missing.
        table.push_back({{"dangling.dat"}, "new.qpx", {reason("input", "dangling.dat", missing)}});
    }
    for (const auto& row : table) {
        CAPTURE(row.output);
        const auto check = kilnpack::check_files(request(row.inputs, row.output));
        CHECK(summary(check.problems) == lines(row.problems));
        // Descriptions come for all inputs or for none: the first row gives two, while the row
        // with notes.txt gives none although its a.dat is a good archive.
        CHECK(check.inputs.size() == (row.problems.empty() ? row.inputs.size() : 0));
    }
    CHECK(scratch.listing() == before);  // nothing created, nothing removed
}

TEST_CASE("check_files: what each input is: its kind, its files and its iteration")
{
    const ScratchFolder scratch;
    scratch.file("portal.dat", fernhollow::tests::portal_sample());
    scratch.file("cell.dat", fernhollow::tests::cell_sample());
    // One listed file and an iteration record make the count of 2 expected below.
    fernhollow::tests::DatArchiveSpec patched{.data_set = 3,
                                              .subset = 1,
                                              .files = {{0x21000001, "local"}},
                                              .iteration = fernhollow::tests::IterationSpec{994, false}};
    // The unqualified write_dat is found through the namespace of its argument's type; the braced
    // list on the next call has no type, so that call needs the full name.
    scratch.file("local.dat", write_dat(patched).bytes);
    // Neither an unknown data set nor a missing iteration is a problem: the archive is accepted as
    // Unknown, with no files and no iteration.
    scratch.file("bare.dat", fernhollow::tests::write_dat({.data_set = 9, .iteration = std::nullopt}).bytes);

    const auto check = kilnpack::check_files(request({"portal.dat", "cell.dat", "local.dat", "bare.dat"}, "out.qpx"));
    // The descriptions are filled only when no problem was found, so there is nothing to compare
    // after a failure here.
    REQUIRE(check.problems.empty());
    using fernhollow::DatKind;
    // The iteration's pairs are first and last numbers, both included: {1, 991} and {995, 997}
    // cover 991 + 3 = 994.
    const std::vector<kilnpack::InputArchive> expected{
        {DatKind::Portal, 21, fernhollow::DatIteration{2072, true, {{1, 2072}}}},
        {DatKind::Cell, 9, fernhollow::DatIteration{982, true, {{1, 982}}}},
        {DatKind::Local, 2, fernhollow::DatIteration{994, false, {{1, 991}, {995, 997}}}},
        {DatKind::Unknown, 0, std::nullopt},
    };
    CHECK(check.inputs == expected);
}
