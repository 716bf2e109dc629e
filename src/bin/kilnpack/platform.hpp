// What the front end needs of the operating system beyond the standard library: one source file per
// platform implements it.
#pragma once

#include <filesystem>
#include <system_error>

namespace kilnpack::platform {

// Opens the file for reading and closes it again, reading nothing; the system's reason when it cannot.
std::error_code open_for_reading(const std::filesystem::path& path);

}  // namespace kilnpack::platform
