#include "cli/platform.hpp"
#include "cli/platform_named.hpp"

#include "cli/missing_folders.hpp"
#include "cli/partial_name.hpp"
#include "tools/path_text.hpp"
#include "tools/utf8.hpp"

#include <windows.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace fernhollow::cli::platform {
namespace {

std::error_code last_error()
{
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

// WriteFile and WriteConsoleW may each take part of what they are given.
template <typename Char, typename WriteSome>
std::error_code write_all(std::basic_string_view<Char> text, WriteSome write_some)
{
    while (!text.empty()) {
        DWORD taken = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1U << 20U));
        if (!write_some(text.data(), chunk, &taken)) return last_error();
        if (taken == 0) return std::make_error_code(std::errc::io_error);
        text.remove_prefix(taken);
    }
    return {};
}

HANDLE standard_handle(Stream stream)
{
    return ::GetStdHandle(stream == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

}  // namespace

std::error_code open_for_reading(const std::filesystem::path& path)
{
    const HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return last_error();
    ::CloseHandle(file);
    return {};
}

std::error_code may_create_in(const std::filesystem::path& folder)
{
    // The folder opened for the rights that adding a file to it takes, so that Windows itself checks them
    // against its access list and this process's token; backup semantics are what open a folder at all.
    const HANDLE opened = ::CreateFileW(folder.c_str(), FILE_ADD_FILE | FILE_TRAVERSE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return last_error();
    ::CloseHandle(opened);
    return {};
}

namespace {

HANDLE handle_of(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);  // NOLINT(performance-no-int-to-ptr): held as an integer
}

// Whether the handle's file is to go when it is closed: set while the file has only a name of ours, so
// that a run that ends meanwhile, however it ends, leaves none behind.
bool set_deleted_on_close(HANDLE file, bool deleted)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleted ? TRUE : FALSE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// Console events that end the program (Ctrl+C, Ctrl+Break, the console closed, logoff, shutdown) wait while
// a file has a name of ours and would outlive the process (from its making until it is to be deleted on
// close, and from that taken back until its own name is given), and then end it at once, as the system's
// handler would, with the exit status of an interrupted program: an interrupted run leaves no such name
// behind. POSIX systems hold the same signals back for it. At any other time a file with a name of ours is
// deleted as its handle closes, however the process ends; it ends without the shutdown of its libraries,
// whose locks its other threads may hold.
class NamingHeld {
public:
    NamingHeld()
    {
        static std::once_flag installed;
        std::call_once(installed, [] { ::SetConsoleCtrlHandler(end_once_named, TRUE); });
        std::unique_lock lock{mutex()};
        // Once the process is to end, no file begins the step: this thread waits for the end with the rest.
        changed().wait(lock, [] { return !ending(); });
        ++naming();
    }
    NamingHeld(const NamingHeld&) = delete;
    NamingHeld& operator=(const NamingHeld&) = delete;
    ~NamingHeld()
    {
        const std::scoped_lock lock{mutex()};
        --naming();
        changed().notify_all();
    }

private:
    static BOOL WINAPI end_once_named(DWORD /*event*/)
    {
        std::unique_lock lock{mutex()};
        ending() = true;
        changed().wait(lock, [] { return naming() == 0; });
        ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
        return TRUE;
    }
    static std::mutex& mutex()
    {
        static std::mutex held;
        return held;
    }
    static std::condition_variable& changed()
    {
        static std::condition_variable held;
        return held;
    }
    static std::size_t& naming()
    {
        static std::size_t held = 0;
        return held;
    }
    static bool& ending()
    {
        static bool held = false;
        return held;
    }
};

// The open file renamed to `target`, replacing what is there only with `replace`. A file that another
// handle holds open cannot be replaced: where that is another writer of the same name (a second run) or
// a scanner that reads each new file, it lets go within moments, so the rename is tried again for a while.
std::error_code rename_open_file(HANDLE file, const std::wstring& target, bool replace)
{
    std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + ((target.size() + 1) * sizeof(wchar_t)));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());  // NOLINT: the API's variable-length record
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::ranges::copy(target, static_cast<wchar_t*>(info->FileName));
    constexpr int tries = 100;
    constexpr DWORD pause_ms = 20;
    for (int tried = 1;; ++tried) {
        if (::SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != 0) return {};
        const DWORD reason = ::GetLastError();
        if (reason == ERROR_ALREADY_EXISTS || reason == ERROR_FILE_EXISTS) {
            return std::make_error_code(std::errc::file_exists);
        }
        const bool held = reason == ERROR_ACCESS_DENIED || reason == ERROR_SHARING_VIOLATION;
        if (!replace || !held || tried == tries) return {static_cast<int>(reason), std::system_category()};
        ::Sleep(pause_ms);
    }
}

}  // namespace

// Windows opens no file relative to a folder's handle through its documented API; instead each folder is
// held open without FILE_SHARE_DELETE while files are made in it, so that no one can rename, remove or
// replace it meanwhile, and the paths through it stay the folder's.
std::error_code write_file_whole_named(const Folder& folder, std::string_view name, std::span<const std::byte> bytes,
                                       bool replace)
{
    HANDLE file = INVALID_HANDLE_VALUE;
    std::filesystem::path ours;
    {
        const NamingHeld held;  // until the file is to be deleted on close
        for (int tries = 0; tries < 100 && file == INVALID_HANDLE_VALUE; ++tries) {
            ours = folder.path_of(partial_file_name());
            // CREATE_NEW: never a name that exists, link or not.
            file = ::CreateFileW(ours.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
            if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) return last_error();
        }
        if (file == INVALID_HANDLE_VALUE) return std::make_error_code(std::errc::file_exists);
        if (!set_deleted_on_close(file, true)) {
            const auto refused = last_error();
            ::CloseHandle(file);
            ::DeleteFileW(ours.c_str());
            return refused;
        }
    }
    std::error_code error;
    {
        error = write_all(std::string_view{reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                          [file](const char* data, DWORD size, DWORD* taken) {
                              return ::WriteFile(file, data, size, taken, nullptr) != 0;
                          });
    }
    if (!error) {
        const NamingHeld held;
        if (!set_deleted_on_close(file, false)) error = last_error();
        if (!error) {
            error = rename_open_file(file, folder.path_of(name).wstring(), replace);
            if (error) set_deleted_on_close(file, true);
        }
    }
    ::CloseHandle(file);
    return error;
}

Folder::Folder(Folder&& other) noexcept
    : handle_(std::exchange(other.handle_, 0)), path_(std::move(other.path_)), made_(std::move(other.made_))
{
}

Folder& Folder::operator=(Folder&& other) noexcept
{
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, 0);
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
    if (handle_ != 0) ::CloseHandle(handle_of(handle_));
    handle_ = 0;
}

namespace {

// The folder at `path` opened and held: not through a link (a symbolic link or a junction) unless
// `follow`, and shared for all but deletion.
std::expected<HANDLE, std::error_code> hold_folder(const std::filesystem::path& path, bool follow)
{
    const HANDLE folder = ::CreateFileW(
        path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0U : static_cast<DWORD>(FILE_FLAG_OPEN_REPARSE_POINT)),
        nullptr);
    if (folder == INVALID_HANDLE_VALUE) return std::unexpected(last_error());
    BY_HANDLE_FILE_INFORMATION information{};
    std::error_code refused;
    if (::GetFileInformationByHandle(folder, &information) == 0) {
        refused = last_error();
    } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        refused = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        refused = std::make_error_code(std::errc::not_a_directory);
    }
    if (!refused) return folder;
    ::CloseHandle(folder);
    return std::unexpected(refused);
}

}  // namespace

std::expected<Folder, std::error_code> Folder::open(const std::filesystem::path& path)
{
    auto made = missing_folders(path);
    std::error_code error;
    std::filesystem::create_directories(path, error);
    const auto held = error ? std::expected<HANDLE, std::error_code>{std::unexpect, error} : hold_folder(path, true);
    if (!held) {
        remove_empty_made(made);
        return std::unexpected(held.error());
    }
    return Folder{reinterpret_cast<std::intptr_t>(*held), path, std::move(made)};
}

void Folder::remove_empty(std::string_view name) const
{
    ::RemoveDirectoryW(path_of(name).c_str());  // a folder that holds anything is refused
}

void Folder::remove_empty(const std::filesystem::path& path)
{
    ::RemoveDirectoryW(path.c_str());
}

std::expected<Folder, std::error_code> Folder::folder(std::string_view name) const
{
    const auto path = path_of(name);
    const bool made = ::CreateDirectoryW(path.c_str(), nullptr) != 0;
    if (!made && ::GetLastError() != ERROR_ALREADY_EXISTS) return std::unexpected(last_error());
    const auto held = hold_folder(path, false);
    if (!held) return std::unexpected(held.error());
    return Folder{reinterpret_cast<std::intptr_t>(*held), path,
                  made ? std::vector{path} : std::vector<std::filesystem::path>{}};
}

std::error_code Folder::write_file_whole(std::string_view name, std::span<const std::byte> bytes, bool replace) const
{
    return write_file_whole_named(*this, name, bytes, replace);
}

std::filesystem::path Folder::path_of(std::string_view name) const
{
    return path_ / fernhollow::path_from_utf8(std::string{name});
}

std::error_code write(Stream stream, std::string_view text)
{
    const HANDLE handle = standard_handle(stream);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return {ERROR_INVALID_HANDLE, std::system_category()};
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode) != 0) {
        // A console shows characters, not bytes in its code page: hand it UTF-16.
        const auto wide = fernhollow::wide_from_utf8(text);
        return write_all(std::wstring_view{wide}, [handle](const wchar_t* data, DWORD size, DWORD* taken) {
            return ::WriteConsoleW(handle, data, size, taken, nullptr) != 0;
        });
    }
    return write_all(text, [handle](const char* data, DWORD size, DWORD* taken) {
        return ::WriteFile(handle, data, size, taken, nullptr) != 0;
    });
}

bool file_names_ignore_case()
{
    return true;
}

bool is_terminal(Stream stream)
{
    DWORD mode = 0;
    return ::GetConsoleMode(standard_handle(stream), &mode) != 0;  // fails for a pipe or a file
}

bool shows_colour(Stream stream)
{
    const HANDLE handle = standard_handle(stream);
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode) == 0) return false;  // a pipe or a file
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool terminals_set_no_term()
{
    return true;
}

}  // namespace fernhollow::cli::platform
