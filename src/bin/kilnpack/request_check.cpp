#include "bin/kilnpack/request_check.hpp"

#include "cli/platform.hpp"
#include "tools/regular_file.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace kilnpack {

using namespace fernhollow::cli;  // the programs' shared parts: styled text, colour, the platform
namespace {

namespace fs = std::filesystem;
using fernhollow::ToolError;

std::string reason(std::errc error)
{
    return std::make_error_code(error).message();
}

// Why the file cannot serve as an input, or nullopt when it can.
std::optional<std::string> unreadable_reason(const fs::path& path)
{
    std::error_code error;
    const auto status = fs::status(path, error);  // through links: a dangling one is a missing file
    if (error) return error.message();
    if (fs::is_directory(status)) return reason(std::errc::is_a_directory);
    // A FIFO or device would block or never end; said as the reader says it.
    if (!fs::is_regular_file(status)) return fernhollow::not_a_regular_file().message();
    if (const auto opened = platform::open_for_reading(path)) return opened.message();
    return std::nullopt;
}

// Why the engine could not create or replace the file, or nullopt when it may.
std::optional<std::string> unwritable_reason(const fs::path& path)
{
    if (path.empty()) return "the path is empty";
    std::error_code error;
    if (fs::is_directory(fs::status(path, error))) return reason(std::errc::is_a_directory);
    const auto folder = path.has_parent_path() ? path.parent_path() : fs::path{"."};
    const auto folder_status = fs::status(folder, error);
    if (error) return error.message();
    if (!fs::is_directory(folder_status)) return reason(std::errc::not_a_directory);
    if (const auto denied = platform::may_create_in(folder)) return denied.message();
    return std::nullopt;
}

}  // namespace

FileCheck check_files(const fernhollow::KilnpackOptions& options)
{
    FileCheck check;
    const auto compared = compared_inputs(options);
    check.ids.resize(options.inputs.size());
    for (std::size_t i = 0; i < options.inputs.size(); ++i) {
        const auto& input = options.inputs[i];
        if (auto why = unreadable_reason(input.path)) {
            check.problems.emplace_back(ToolError::DatOpen{input.path, std::move(*why)});
        } else if (auto archive = read_input_archive(input.path, compared[i] ? &check.ids[i] : nullptr)) {
            check.inputs.push_back(*archive);
        } else {
            check.problems.emplace_back(ArchiveFault{input.path, std::move(archive.error())});
        }
    }
    if (auto why = unwritable_reason(options.output)) {
        check.problems.emplace_back(ToolError::QpxWrite{options.output, std::move(*why)});
    }
    if (!check.problems.empty()) {
        check.inputs.clear();
        check.ids.clear();
    }
    return check;
}

}  // namespace kilnpack
