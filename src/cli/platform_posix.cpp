#include "platform.hpp"
#include "platform_named.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

namespace fernhollow::cli::platform {
namespace {

std::error_code last_error()
{
    return {errno, std::generic_category()};
}

std::error_code write_all(int fd, std::span<const std::byte> bytes)
{
    while (!bytes.empty()) {
        const auto written = ::write(fd, bytes.data(), std::min<std::size_t>(bytes.size(), std::size_t{1} << 30U));
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return last_error();
        if (written == 0) return std::make_error_code(std::errc::io_error);
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

// The folder to open for a file in it: a bare name's is the current one, which an empty path does not name.
std::string folder_of(const std::filesystem::path& target)
{
    return target.has_parent_path() ? target.parent_path().string() : std::string{"."};
}

// Linux: a file with no name until it is whole, then linked to `target`, which a link never replaces.
// One entry added to the folder, where a named partial file and its rename take three. Nothing when the
// system or the filesystem cannot (no O_TMPFILE, no /proc): the caller then names one.
std::optional<std::error_code> write_unnamed(const std::filesystem::path& target, std::span<const std::byte> bytes)
{
#if defined(O_TMPFILE)
    const int fd = ::open(folder_of(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);  // NOLINT: varargs
    if (fd < 0 && (errno == EISDIR || errno == EOPNOTSUPP || errno == EINVAL)) return std::nullopt;
    if (fd < 0) return last_error();
    auto error = write_all(fd, bytes);
    bool linked = false;
    if (!error) {
        const auto self = "/proc/self/fd/" + std::to_string(fd);
        linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0;
        if (!linked && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (!linked) error = last_error();
    }
    if (::close(fd) != 0 && !error) {
        error = last_error();
        if (linked) ::unlink(target.c_str());
    }
    return error;
#else
    (void)target;
    (void)bytes;
    return std::nullopt;
#endif
}

// The partial file's name given to `target`: by rename when it may replace a file; otherwise by a link,
// which refuses a name that exists in the same step, the partial name then removed. Filesystems without
// links (FAT, some shares) are left the check and the rename, two steps. The partial file stays where
// this fails.
std::error_code publish(const std::filesystem::path& partial, const std::filesystem::path& target, bool replace)
{
    if (replace) return ::rename(partial.c_str(), target.c_str()) == 0 ? std::error_code{} : last_error();
    if (::link(partial.c_str(), target.c_str()) == 0) {
        ::unlink(partial.c_str());
        return {};
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK) return last_error();
    struct stat existing{};
    if (::lstat(target.c_str(), &existing) == 0) return std::make_error_code(std::errc::file_exists);
    return ::rename(partial.c_str(), target.c_str()) == 0 ? std::error_code{} : last_error();
}

}  // namespace

std::error_code open_for_reading(const std::filesystem::path& path)
{
    // Non-blocking, so that a file swapped for a FIFO after it was checked cannot stall the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);  // NOLINT: POSIX varargs
    if (fd < 0) return last_error();
    ::close(fd);
    return {};
}

std::error_code may_create_in(const std::filesystem::path& folder)
{
    // AT_EACCESS: the effective user's rights, which are the ones that creating the file would meet.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return last_error();
    return {};
}

std::error_code write_file_whole_named(const std::filesystem::path& target, std::span<const std::byte> bytes,
                                       bool replace)
{
    const auto partial = target.parent_path() / ("." + target.filename().string() + ".partial");
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);  // NOLINT
    if (fd < 0) return last_error();
    auto error = write_all(fd, bytes);
    if (::close(fd) != 0 && !error) error = last_error();
    if (!error) error = publish(partial, target, replace);
    if (error) ::unlink(partial.c_str());
    return error;
}

std::error_code write_file_whole(const std::filesystem::path& target, std::span<const std::byte> bytes, bool replace)
{
    if (!replace) {
        if (auto written = write_unnamed(target, bytes)) return *written;
    }
    return write_file_whole_named(target, bytes, replace);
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
