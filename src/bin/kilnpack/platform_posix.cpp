#include "platform.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kilnpack::platform {

std::error_code open_for_reading(const std::filesystem::path& path)
{
    // Non-blocking, so that a file swapped for a FIFO after it was checked cannot stall the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);  // NOLINT: POSIX varargs
    if (fd < 0) return {errno, std::generic_category()};
    ::close(fd);
    return {};
}

}  // namespace kilnpack::platform
