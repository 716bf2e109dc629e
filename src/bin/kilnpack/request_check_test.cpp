#include "request_check.hpp"

#include "escape.hpp"
#include "path_text.hpp"
#include "scratch_folder.hpp"

#include <doctest/doctest.h>

#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using fernhollow::KilnpackOptions;
using fernhollow::ToolError;
using kilnpack::tests::ScratchFolder;

namespace {

KilnpackOptions request(std::vector<fs::path> inputs, fs::path output)
{
    KilnpackOptions options{.inputs = {}, .output = std::move(output)};
    for (auto& input : inputs) options.inputs.push_back({std::move(input), std::nullopt});
    return options;
}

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

TEST_CASE("find_output_among_inputs: the same file by another spelling or through links is refused")
{
    const ScratchFolder scratch;
    scratch.file("a.dat");
    scratch.file("sub/b.dat");
    scratch.file("other.qpx");
    fs::create_hard_link("a.dat", "hard.dat");

    struct Row {
        std::vector<fs::path> inputs;
        fs::path output;
    };
    std::vector<Row> refused{
        {{"a.dat"}, scratch.path() / "a.dat"},
        {{"a.dat"}, "hard.dat"},
        {{"other.qpx", "sub/b.dat"}, "sub/./b.dat"},
    };
    if (scratch.symlink("a.dat", "link.dat") && scratch.directory_symlink("sub", "linked")) {
        refused.push_back({{"a.dat"}, "link.dat"});
        refused.push_back({{"link.dat"}, "a.dat"});
        refused.push_back({{"other.qpx", "sub/b.dat"}, "linked/b.dat"});
        refused.push_back({{"sub/../a.dat"}, "linked/../a.dat"});
    }
    for (const auto& row : refused) {
        CAPTURE(row.output);
        const auto refusal = kilnpack::find_output_among_inputs(request(row.inputs, row.output));
        const auto* validation = refusal ? std::get_if<ToolError::Validation>(&refusal->value) : nullptr;
        REQUIRE(validation != nullptr);
        CHECK(validation->message == "output path " + fernhollow::quoted_text(fernhollow::path_to_utf8(row.output)) +
                                         " is also input " +
                                         fernhollow::quoted_text(fernhollow::path_to_utf8(row.inputs.back())) +
                                         "; refusing to write over a source archive");
    }

    const std::vector<Row> allowed{
        {{"a.dat"}, "other.qpx"},
        {{"a.dat"}, "new.qpx"},
        {{"missing.dat"}, "missing.dat"},  // no file, so no file to destroy; the engine reports the input
        {{"sub/b.dat"}, "linked/a.dat"},
    };
    for (const auto& row : allowed) {
        CAPTURE(row.output);
        CHECK_FALSE(kilnpack::find_output_among_inputs(request(row.inputs, row.output)).has_value());
    }
}
