// Folder::write_file_whole() through a new file under a name of its own beside the target: the way every
// platform can take. Windows takes it always; POSIX systems where they cannot make a file with no name (no
// O_TMPFILE: macOS and the BSDs, and filesystems that refuse it). Declared for the tests, which run it on
// Linux too.
#pragma once

#include "cli/layer.hpp"

#include "cli/platform.hpp"

#include <cstddef>
#include <span>
#include <string_view>
#include <system_error>

namespace fernhollow::cli::platform {

std::error_code write_file_whole_named(const Folder& folder, std::string_view name, std::span<const std::byte> bytes,
                                       bool replace);

}  // namespace fernhollow::cli::platform
