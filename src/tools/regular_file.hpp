// What is said of a path that names something other than a regular file, where a file is read whole: the
// DAT reader's archives, and kilnpack's inputs.
#pragma once

#include <system_error>

namespace fernhollow {

// Why a device, a FIFO or a socket is refused where a file is read whole: its message says so, in the
// manner of the system's own beside it ("Is a directory"), where the system's for not_supported would tell
// of an operation; and it compares equal to std::errc::not_supported, the condition a caller tests.
std::error_code not_a_regular_file() noexcept;

}  // namespace fernhollow
