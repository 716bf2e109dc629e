// Which folders of a path are not there yet: what making it makes, and so what a run that writes nothing
// there removes again.
#pragma once

#include "cli/layer.hpp"

#include <filesystem>
#include <vector>

namespace fernhollow::cli::platform {

// The folders of `path` that do not exist, outermost first: "a/b/c" with only "a" there gives "a/b", "a/b/c".
std::vector<std::filesystem::path> missing_folders(const std::filesystem::path& path);

}  // namespace fernhollow::cli::platform
