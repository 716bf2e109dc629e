#include "request_check.hpp"

#include "path_text.hpp"
#include "scratch_folder.hpp"
#include "test_support.hpp"

#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using fernhollow::ToolError;
using kilnpack::tests::request;
using kilnpack::tests::ScratchFolder;

namespace {

std::string reason(std::errc error)
{
    return std::make_error_code(error).message();
}

// "input <path>: <reason>" or "output <path>: <reason>" per problem, one per line, to compare (and
// show) whole lists at once.
std::string summary(const std::vector<ToolError>& problems)
{
    std::string lines;
    for (const auto& problem : problems) {
        if (const auto* input = std::get_if<ToolError::DatOpen>(&problem.value)) {
            lines += "input " + fernhollow::path_to_utf8(input->path) + ": " + input->reason + "\n";
        } else if (const auto* output = std::get_if<ToolError::QpxWrite>(&problem.value)) {
            lines += "output " + fernhollow::path_to_utf8(output->path) + ": " + output->reason + "\n";
        } else {
            lines += "unexpected kind of error\n";
        }
    }
    return lines;
}

std::string lines(const std::vector<std::string>& texts)
{
    std::string joined;
    for (const auto& text : texts) joined += text + "\n";
    return joined;
}

}  // namespace

TEST_CASE("find_unusable_files: every input that cannot be read, then an output that cannot be written")
{
    const ScratchFolder scratch;
    scratch.file("a.dat");
    scratch.file("old.qpx", "kept");
    scratch.folder("folder");
    const bool links = scratch.symlink("a.dat", "link.dat") && scratch.symlink("nowhere.dat", "dangling.dat");
    const auto before = scratch.listing();

    const auto missing = reason(std::errc::no_such_file_or_directory);
    const auto folder = reason(std::errc::is_a_directory);
    const auto not_folder = reason(std::errc::not_a_directory);
    std::error_code through_file;  // the system's own word: POSIX says "not a directory", Windows "not found"
    CHECK_FALSE(fs::exists(fs::status("a.dat/x.dat", through_file)));
    struct Row {
        std::vector<fs::path> inputs;
        fs::path output;
        std::vector<std::string> problems;
    };
    std::vector<Row> table{
        {{"a.dat", scratch.path() / "a.dat"}, "new.qpx", {}},
        {{"a.dat"}, "old.qpx", {}},  // the engine replaces an existing output
        {{"a.dat"}, "folder/new.qpx", {}},
        {{"missing.dat", "folder", "a.dat", "a.dat/x.dat"},
         "new.qpx",
         {"input missing.dat: " + missing, "input folder: " + folder, "input a.dat/x.dat: " + through_file.message()}},
        {{"a.dat"}, "missing/new.qpx", {"output missing/new.qpx: " + missing}},
        {{"a.dat"}, "a.dat/new.qpx", {"output a.dat/new.qpx: " + not_folder}},
        {{"a.dat"}, "folder", {"output folder: " + folder}},
        {{"a.dat"}, ".", {"output .: " + folder}},
        {{"missing.dat"}, "folder", {"input missing.dat: " + missing, "output folder: " + folder}},
    };
    if (links) {
        table.push_back({{"link.dat"}, "new.qpx", {}});
        table.push_back({{"dangling.dat"}, "new.qpx", {"input dangling.dat: " + missing}});
    }
    for (const auto& row : table) {
        CAPTURE(row.output);
        CHECK(summary(kilnpack::find_unusable_files(request(row.inputs, row.output))) == lines(row.problems));
    }
    CHECK(scratch.listing() == before);  // nothing created, nothing removed
}
