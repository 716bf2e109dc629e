#include "platform.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace fernhollow::cli::platform {

std::error_code open_for_reading(const std::filesystem::path& path)
{
    // Non-blocking, so that a file swapped for a FIFO after it was checked cannot stall the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);  // NOLINT: POSIX varargs
    if (fd < 0) return {errno, std::generic_category()};
    ::close(fd);
    return {};
}

std::error_code may_create_in(const std::filesystem::path& folder)
{
    // AT_EACCESS: the effective user's rights, which are the ones that creating the file would meet.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return {errno, std::generic_category()};
    return {};
}

std::error_code write(Stream stream, std::string_view text)
{
    std::FILE* const file = stream == Stream::Output ? stdout : stderr;
    errno = 0;  // what is left from earlier calls is not this failure's reason
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fflush(file) == 0 && written) return {};
    // A stream may fail without saying why; an empty error_code would read as success.
    const int reason = errno;
    return reason != 0 ? std::error_code{reason, std::generic_category()} : std::make_error_code(std::errc::io_error);
}

bool file_names_ignore_case()
{
    return false;
}

bool is_terminal(Stream stream)
{
    return ::isatty(stream == Stream::Output ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

bool shows_colour(Stream stream)
{
    return is_terminal(stream);
}

bool terminals_set_no_term()
{
    return false;
}

}  // namespace fernhollow::cli::platform
