/*
 * Walks up a path to find the folders that would have to be made, and removes such a list again.
 */
#include "cli/missing_folders.hpp"

#include "cli/platform.hpp"

#include <algorithm>
#include <ranges>
#include <system_error>

namespace fernhollow::cli::platform {

std::vector<std::filesystem::path> missing_folders(const std::filesystem::path& path)
{
    std::vector<std::filesystem::path> missing;
    std::error_code ignored;
    // symlink_status does not follow links, so a dangling link counts as present. A relative path
    // ends the walk when its parent is empty.
    for (auto at = path; !at.empty() && !std::filesystem::exists(std::filesystem::symlink_status(at, ignored));) {
        missing.push_back(at);
        auto parent = at.parent_path();
        if (parent == at) break;  // a root that is not there
        at = std::move(parent);
    }
    std::ranges::reverse(missing);
    return missing;
}

void Folder::remove_empty_made(const std::vector<std::filesystem::path>& made)
{
    // The list is outermost first, so going backwards takes inner folders before the ones that
    // hold them.
    for (const auto& folder : std::views::reverse(made)) remove_empty(folder);
}

}  // namespace fernhollow::cli::platform
