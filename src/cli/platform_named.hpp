// write_file_whole() through a partial file of its own name beside the target: the way every platform
// can take. Windows takes it always; POSIX systems where they cannot make a file with no name (no
// O_TMPFILE: macOS and the BSDs, and filesystems that refuse it). Declared for the tests, which run it
// on Linux too.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <system_error>

namespace fernhollow::cli::platform {

std::error_code write_file_whole_named(const std::filesystem::path& target, std::span<const std::byte> bytes,
                                       bool replace);

}  // namespace fernhollow::cli::platform
