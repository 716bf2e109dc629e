#include "cli/platform.hpp"
#include "cli/platform_named.hpp"

#include "cli/missing_folders.hpp"
#include "cli/partial_name.hpp"
#include "tools/path_text.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <optional>
#include <string>
#include <utility>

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

// Signals that would end the program are held back while a file has a name of ours but is not yet whole
// or named as asked, and taken once it is: an interrupted run leaves no such name behind.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, signal);
        ::pthread_sigmask(SIG_BLOCK, &held, &before_);
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

private:
    sigset_t before_{};
};

// A name of ours in `folder` made to hold `make(name)`'s file, which fails with EEXIST for a name taken.
template <typename Make>
std::expected<std::string, std::error_code> new_name(Make make)
{
    for (int tries = 0; tries < 100; ++tries) {
        auto name = partial_file_name();
        if (make(name) == 0) return name;
        if (errno != EEXIST) return std::unexpected(last_error());
    }
    return std::unexpected(std::make_error_code(std::errc::file_exists));
}

// The file of ours at `from` given `name`: by rename when it may replace what is there (the entry at
// `name` itself, never what a link there leads to); otherwise by a link, which refuses a name that exists
// in the same step, then `from` removed. Filesystems without links (FAT, some shares) are left a check and
// the rename, two steps.
std::error_code give_name(int folder, const std::string& from, std::string_view name, bool replace)
{
    const std::string to{name};
    if (replace) return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? std::error_code{} : last_error();
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) == 0) {
        ::unlinkat(folder, from.c_str(), 0);
        return {};
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK) return last_error();
    struct stat existing{};
    if (::fstatat(folder, to.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        return std::make_error_code(std::errc::file_exists);
    }
    return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? std::error_code{} : last_error();
}

// Linux: a file with no name until it is whole, then linked to `name` (one entry added to the folder,
// where a named file and its rename take three); with `replace`, linked to a name of ours and renamed
// over `name`. Nothing when the system or the filesystem cannot (no O_TMPFILE, no /proc): the caller then
// names one.
std::optional<std::error_code> write_unnamed(int folder, std::string_view name, std::span<const std::byte> bytes,
                                             bool replace)
{
#if defined(O_TMPFILE)
    const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);  // NOLINT: varargs
    if (fd < 0 && (errno == EISDIR || errno == EOPNOTSUPP || errno == EINVAL)) return std::nullopt;
    if (fd < 0) return last_error();
    auto error = write_all(fd, bytes);
    if (!error) {
        const auto self = "/proc/self/fd/" + std::to_string(fd);
        const auto link_as = [&](const std::string& as) {
            return ::linkat(AT_FDCWD, self.c_str(), folder, as.c_str(), AT_SYMLINK_FOLLOW);
        };
        const SignalsHeld held;
        if (!replace) {
            if (link_as(std::string{name}) != 0) error = last_error();
        } else if (const auto ours = new_name(link_as); ours) {
            error = give_name(folder, *ours, name, true);
            if (error) ::unlinkat(folder, ours->c_str(), 0);
        } else {
            error = ours.error();
        }
        if (error == std::errc::no_such_file_or_directory && ::access("/proc/self/fd", F_OK) != 0) {
            ::close(fd);
            return std::nullopt;
        }
    }
    if (::close(fd) != 0 && !error) error = last_error();  // the bytes are in: a late error of close is moot
    return error;
#else
    (void)folder;
    (void)name;
    (void)bytes;
    (void)replace;
    return std::nullopt;
#endif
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

std::error_code write_file_whole_named(const Folder& folder, std::string_view name, std::span<const std::byte> bytes,
                                       bool replace)
{
    const int at = static_cast<int>(folder.handle_);
    // Held from before the name is made until it is gone or given: the write is a file's length at most.
    const SignalsHeld held;
    int fd = -1;
    const auto ours = new_name([&](const std::string& candidate) {
        // O_EXCL: never a name that exists, link or FIFO.
        fd = ::openat(at, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                      0666);  // NOLINT: varargs
        return fd < 0 ? -1 : 0;
    });
    if (!ours) return ours.error();
    auto error = write_all(fd, bytes);
    if (::close(fd) != 0 && !error) error = last_error();
    if (!error) error = give_name(at, *ours, name, replace);
    if (error) ::unlinkat(at, ours->c_str(), 0);
    return error;
}

Folder::Folder(Folder&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_)), made_(std::move(other.made_))
{
}

Folder& Folder::operator=(Folder&& other) noexcept
{
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
        path_ = std::move(other.path_);
        made_ = std::move(other.made_);
    }
    return *this;
}

Folder::~Folder()
{
    close();
}

void Folder::close() noexcept
{
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = -1;
}

std::expected<Folder, std::error_code> Folder::open(const std::filesystem::path& path)
{
    auto made = missing_folders(path);
    std::error_code error;
    std::filesystem::create_directories(path, error);
    const int fd = error ? -1 : ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // NOLINT: varargs
    if (fd < 0) {
        if (!error) error = last_error();
        remove_empty_made(made);
        return std::unexpected(error);
    }
    return Folder{fd, path, std::move(made)};
}

void Folder::remove_empty(std::string_view name) const
{
    ::unlinkat(static_cast<int>(handle_), std::string{name}.c_str(), AT_REMOVEDIR);
}

void Folder::remove_empty(const std::filesystem::path& path)
{
    ::rmdir(path.c_str());
}

std::expected<Folder, std::error_code> Folder::folder(std::string_view name) const
{
    const std::string at{name};
    const int parent = static_cast<int>(handle_);
    const bool made = ::mkdirat(parent, at.c_str(), 0777) == 0;
    if (!made && errno != EEXIST) return std::unexpected(last_error());
    // A link, dangling or not, is refused whatever it leads to: O_NOFOLLOW. Linux says ENOTDIR for it where
    // O_DIRECTORY is asked too, as for a file; the entry itself then tells which it was.
    const int fd = ::openat(parent, at.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);  // NOLINT
    if (fd < 0) {
        const auto error = last_error();
        struct stat entry{};
        if (errno == ELOOP ||
            (::fstatat(parent, at.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode))) {
            return std::unexpected(std::make_error_code(std::errc::too_many_symbolic_link_levels));
        }
        return std::unexpected(error);
    }
    return Folder{fd, path_of(name), made ? std::vector{path_of(name)} : std::vector<std::filesystem::path>{}};
}

std::error_code Folder::write_file_whole(std::string_view name, std::span<const std::byte> bytes, bool replace) const
{
    if (auto written = write_unnamed(static_cast<int>(handle_), name, bytes, replace)) return *written;
    return write_file_whole_named(*this, name, bytes, replace);
}

std::filesystem::path Folder::path_of(std::string_view name) const
{
    return path_ / path_from_utf8(std::string{name});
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
